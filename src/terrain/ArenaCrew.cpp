#include "terrain/ArenaCrew.h"

#include <oneapi/tbb/global_control.h>

#include <exception>

ArenaCrew::ArenaCrew(int wanted) {
    pthread_attr_t attributes;
    if (wanted > 0 && pthread_attr_init(&attributes) == 0) {
        const size_t stack = tbb::global_control::active_value(tbb::global_control::thread_stack_size);
        if (stack > 0)
            pthread_attr_setstacksize(&attributes, stack);
        threads_.reserve(static_cast<size_t>(wanted));
        for (int k = 0; k < wanted; ++k) {
            pthread_t thread;
            if (pthread_create(&thread, &attributes, Serve, this) != 0)
                break;
            threads_.push_back(thread);
        }
        pthread_attr_destroy(&attributes);
    }
    const int slots = 1 + static_cast<int>(threads_.size());
    arena_.emplace(slots, static_cast<unsigned>(slots));
}

ArenaCrew::~ArenaCrew() {
    release(false);
    for (pthread_t thread : threads_)
        pthread_join(thread, nullptr);
}

// The caller starts the work and only then lets the crew in: the crew's threads find it under way,
// wait for it inside the arena, and take its tasks meanwhile. Its exception is kept until the call
// is over, since a call-once that throws would be tried again by the next thread.
void ArenaCrew::run(const std::function<void()>& work) {
    std::exception_ptr error;
    arena_->execute([&] {
        tbb::collaborative_call_once(once_, [&] {
            release(true);
            try {
                work();
            } catch (...) {
                error = std::current_exception();
            }
        });
    });
    release(false);
    if (error)
        std::rethrow_exception(error);
}

void* ArenaCrew::Serve(void* crew) {
    ArenaCrew& self = *static_cast<ArenaCrew*>(crew);
    {
        std::unique_lock<std::mutex> lock(self.mutex_);
        self.released_.wait(lock, [&self] { return self.open_; });
        if (!self.toWork_)
            return nullptr;
    }
    // The work is under way or done: this waits for it, taking part, or returns at once.
    self.arena_->execute([&self] { tbb::collaborative_call_once(self.once_, [] {}); });
    return nullptr;
}

void ArenaCrew::release(bool toWork) {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (open_)
            return;
        open_ = true;
        toWork_ = toWork;
    }
    released_.notify_all();
}
