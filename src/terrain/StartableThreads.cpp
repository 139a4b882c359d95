/*
 * Finds the number by trial: it creates up to the wanted number of threads, parks them on a shared
 * gate, then opens it and joins them all.
 */
#include "terrain/StartableThreads.h"

#include <oneapi/tbb/global_control.h>
#include <pthread.h>

#include <condition_variable>
#include <mutex>
#include <vector>

namespace {

// The started threads wait here until every one that could start has, so that all are alive at
// once, as an arena's workers would be.
struct Gate {
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
};

void* WaitAtGate(void* argument) {
    Gate& gate = *static_cast<Gate*>(argument);
    std::unique_lock<std::mutex> lock(gate.mutex);
    // The predicate lets a thread that arrives after the opening return at once.
    gate.opened.wait(lock, [&gate] { return gate.open; });
    return nullptr;
}

} // namespace

int StartableThreads(int wanted) {
    pthread_attr_t attributes;
    if (wanted <= 0 || pthread_attr_init(&attributes) != 0)
        return 0;
    const size_t stack = tbb::global_control::active_value(tbb::global_control::thread_stack_size);
    if (stack > 0)
        pthread_attr_setstacksize(&attributes, stack);
    Gate gate;
    std::vector<pthread_t> threads;
    // With the room reserved, push_back cannot throw while threads still use the gate.
    threads.reserve(static_cast<size_t>(wanted));
    for (int k = 0; k < wanted; ++k) {
        pthread_t thread;
        // The first failure ends the count, but the threads already started must still be released
        // and joined.
        if (pthread_create(&thread, &attributes, WaitAtGate, &gate) != 0)
            break;
        threads.push_back(thread);
    }
    pthread_attr_destroy(&attributes);
    {
        const std::lock_guard<std::mutex> lock(gate.mutex);
        gate.open = true;
    }
    gate.opened.notify_all();
    // The gate lives on this stack frame, so no thread may outlast the call.
    for (pthread_t thread : threads)
        pthread_join(thread, nullptr);
    return static_cast<int>(threads.size());
}
