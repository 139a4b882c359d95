#include "terrain/ArenaCrew.h"

#include <oneapi/tbb/global_control.h>
#include <oneapi/tbb/info.h>

#include <exception>

namespace {

// Whether this thread works in a crew now: the caller during its run, and the crew's own threads.
thread_local bool tWorksInCrew = false;

class InCrew {
  public:
    InCrew() : before_(tWorksInCrew) { tWorksInCrew = true; }
    ~InCrew() { tWorksInCrew = before_; }
    InCrew(const InCrew&) = delete;
    InCrew& operator=(const InCrew&) = delete;

  private:
    bool before_;
};

} // namespace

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
    const InCrew inCrew;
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

void ArenaCrew::Within(const std::function<void()>& work) {
    if (tWorksInCrew) {
        work();
        return;
    }
    ArenaCrew crew(tbb::info::default_concurrency() - 1);
    crew.run(work);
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
    const InCrew inCrew;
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
