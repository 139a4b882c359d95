#pragma once
// Lowers the scheduling priority of every thread that comes to work in an arena, so that a view
// drawing beside a run of erosion gets the cores whenever it wants them. A thread keeps the lower
// priority afterwards: raising it again needs a privilege, and the pool's threads serve erosion
// alone in this program.
#include <oneapi/tbb/task_arena.h>
#include <oneapi/tbb/task_scheduler_observer.h>

class YieldingThreads : public tbb::task_scheduler_observer {
  public:
    explicit YieldingThreads(tbb::task_arena& arena);
    ~YieldingThreads() override;

    void on_scheduler_entry(bool isWorker) override;
};
