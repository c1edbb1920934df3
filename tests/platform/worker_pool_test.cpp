#include "platform/worker_pool.h"

#include <future>
#include <thread>

#include <gtest/gtest.h>

// A job no worker has started runs on the thread that takes its result; a
// job a worker has started is waited for.  Either way the result is the job's.
TEST(WorkerPool, TakingAJobRunsItHereUnlessAWorkerHasStartedIt)
{
    WorkerPool pool;
    StartWorkers(&pool, 1);
    std::promise<void> started;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    WorkerJob<std::thread::id> busy = RunOnWorker(&pool, [&started, released] {
        started.set_value();
        released.wait();
        return std::this_thread::get_id();
    });
    started.get_future().wait();

    // The only worker is busy: the next job runs here.
    WorkerJob<std::thread::id> queued = RunOnWorker(&pool, [] { return std::this_thread::get_id(); });
    EXPECT_EQ(TakeJobResult(&queued), std::this_thread::get_id());

    release.set_value();
    EXPECT_NE(TakeJobResult(&busy), std::this_thread::get_id());

    // Without workers every job runs at once, here.
    WorkerPool none;
    WorkerJob<int> inline_job = RunOnWorker(&none, [] { return 7; });
    EXPECT_EQ(TakeJobResult(&inline_job), 7);
}
