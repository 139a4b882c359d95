#include "terrain/YieldingThreads.h"

#include <sys/resource.h>
#include <unistd.h>

namespace {
// Nice value of a thread that gives way: far enough from the view's 0 that it runs only on cores
// the view leaves idle.
constexpr int kNice = 10;
} // namespace

YieldingThreads::YieldingThreads(tbb::task_arena& arena) : tbb::task_scheduler_observer(arena) {
    observe(true);
}

YieldingThreads::~YieldingThreads() {
    observe(false);
}

void YieldingThreads::on_scheduler_entry(bool) {
    // Linux keeps a nice value for each thread; a failure leaves the thread as it was.
    setpriority(PRIO_PROCESS, gettid(), kNice);
}
