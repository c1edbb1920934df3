// Worker threads for work that may overlap the main thread's.  Jobs compute
// into memory only; their results come back through futures, which the main
// thread takes in its own order, so that it alone touches files and the
// console, in the order a one-thread run would.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

struct WorkerPool {
    WorkerPool() = default;
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;
    // Every job still queued runs before the workers end.
    ~WorkerPool()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
        }
        wake.notify_all();
        for (std::thread& thread : threads) {
            thread.join();
        }
    }

    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> jobs;
    bool stopping = false;
    std::vector<std::thread> threads;
};

inline void WorkerLoop(WorkerPool* pool)
{
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock<std::mutex> lock(pool->mutex);
            pool->wake.wait(lock, [pool] { return pool->stopping || !pool->jobs.empty(); });
            if (pool->jobs.empty()) {
                return;
            }
            job = std::move(pool->jobs.front());
            pool->jobs.pop_front();
        }
        job();
    }
}

// Starts `count` worker threads (none for 0).
inline void StartWorkers(WorkerPool* pool, int count)
{
    for (int i = 0; i < count; ++i) {
        pool->threads.emplace_back(WorkerLoop, pool);
    }
}

// A job handed to the workers.  The thread that needs its result takes it
// with TakeJobResult, which runs the job right there when no worker has
// started it yet: on a busy machine, waiting for a worker to be scheduled
// would cost more than the job itself.
template <typename Result>
struct WorkerJob {
    struct State {
        std::atomic<bool> claimed{false};
        std::packaged_task<Result()> task;
    };
    std::shared_ptr<State> state;
    std::future<Result> result;
};

// Hands job() to a worker, or runs it at once on this thread when the pool
// has none.  Whatever job() needs must outlive TakeJobResult.
template <typename Job>
auto RunOnWorker(WorkerPool* pool, Job job) -> WorkerJob<decltype(job())>
{
    using Result = decltype(job());
    WorkerJob<Result> handle;
    handle.state = std::make_shared<typename WorkerJob<Result>::State>();
    handle.state->task = std::packaged_task<Result()>(std::move(job));
    handle.result = handle.state->task.get_future();
    if (pool == nullptr || pool->threads.empty()) {
        handle.state->claimed = true;
        handle.state->task();
        return handle;
    }
    {
        std::lock_guard<std::mutex> lock(pool->mutex);
        pool->jobs.emplace_back([state = handle.state] {
            if (!state->claimed.exchange(true)) {
                state->task();
            }
        });
    }
    pool->wake.notify_one();
    return handle;
}

// The job's result: the job runs on this thread when no worker has claimed
// it; otherwise this waits for the worker that did.
template <typename Result>
Result TakeJobResult(WorkerJob<Result>* job)
{
    if (!job->state->claimed.exchange(true)) {
        job->state->task();
    }
    return job->result.get();
}

// Gives up a job whose result is no longer wanted: a job no worker has
// started never runs, and one already running is waited for, so that what
// it uses may be released as soon as this returns.
template <typename Result>
void AbandonJob(WorkerJob<Result>* job)
{
    if (job->state != nullptr && job->state->claimed.exchange(true) && job->result.valid()) {
        job->result.wait();
    }
}
