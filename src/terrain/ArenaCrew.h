#pragma once
// Threads of our own that do an arena's work beside the caller, in place of oneTBB's workers. oneTBB
// starts its workers when an arena first needs them, some from the workers themselves, where a failed
// pthread_create ends the process (out of memory for their stacks, or the limit of processes reached,
// by another process too, at any moment). The crew's threads are started here, on the caller, where a
// thread that cannot start only makes the crew smaller; the arena reserves a slot for each of them and
// the caller, so oneTBB starts none for it. The threads wait inside the arena for the work, and so take
// part in its parallel loops. Every parallel loop of ours runs in a crew (`Within`), so oneTBB starts
// no worker at all.
#include <oneapi/tbb/collaborative_call_once.h>
#include <oneapi/tbb/task_arena.h>
#include <pthread.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

class ArenaCrew {
  public:
    // Starts as many of `wanted` threads as can start now, with oneTBB's worker stack size.
    explicit ArenaCrew(int wanted);
    ~ArenaCrew();
    ArenaCrew(const ArenaCrew&) = delete;
    ArenaCrew& operator=(const ArenaCrew&) = delete;

    // Of the caller and the crew: observers of it see every thread that will work in it.
    tbb::task_arena& arena() { return *arena_; }
    // Does `work` once in the arena on the caller, the crew taking part in its parallel loops, and
    // lets the crew go. What it throws comes out here.
    void run(const std::function<void()>& work);

    // Does `work` in the crew this thread already works in, or else on a new crew of every core, so
    // that its parallel loops run on our threads. The same bits whichever: the loops' results do not
    // depend on how many threads share them.
    static void Within(const std::function<void()>& work);

  private:
    static void* Serve(void* crew);
    void release(bool toWork);

    std::vector<pthread_t> threads_;
    std::optional<tbb::task_arena> arena_;
    std::mutex mutex_;
    std::condition_variable released_;
    bool open_ = false;
    bool toWork_ = false;
    tbb::collaborative_once_flag once_;
};
