// Jobs handed to the workers in order, a bounded number under way at once,
// their results taken back on the thread that handed them out, in the order
// it handed them out: what that thread does with each result is what a
// one-thread run would do, in the same order.
#pragma once

#include <cstddef>
#include <deque>
#include <utility>

#include "platform/worker_pool.h"

// How many jobs a window keeps under way.  With workers: two for each thread,
// the one that takes the results included, so that every thread stays busy
// while the oldest result is used.  Without: one, since each job runs as it
// is handed out and a result made ahead would only hold memory.
inline size_t JobWindowSize(const WorkerPool* pool)
{
    return pool == nullptr || pool->threads.empty() ? 1 : 2 * (pool->threads.size() + 1);
}

template <typename Result>
struct JobWindow {
    explicit JobWindow(WorkerPool* workers) : pool(workers), size(JobWindowSize(workers)) {}
    JobWindow(const JobWindow&) = delete;
    JobWindow& operator=(const JobWindow&) = delete;
    // Jobs never taken are given up, not run to their end; one running is
    // waited for, so that what it uses may go once the window has.
    ~JobWindow()
    {
        for (WorkerJob<Result>& job : jobs) {
            AbandonJob(&job);
        }
    }

    WorkerPool* pool;
    size_t size;
    std::deque<WorkerJob<Result>> jobs;  // oldest first
};

// True while fewer than the window's size are under way.
template <typename Result>
bool HasRoom(const JobWindow<Result>& window)
{
    return window.jobs.size() < window.size;
}

template <typename Result>
bool IsEmpty(const JobWindow<Result>& window)
{
    return window.jobs.empty();
}

// Hands job() to the workers behind the jobs already under way.  The bound
// is the caller's to keep with HasRoom: a caller may go past it on purpose
// while it is busy elsewhere.  Whatever job() needs must outlive its take.
template <typename Result, typename Job>
void SubmitJob(JobWindow<Result>* window, Job job)
{
    window->jobs.push_back(RunOnWorker(window->pool, std::move(job)));
}

// The oldest job's result; it runs on this thread when no worker has
// started it.
template <typename Result>
Result TakeOldestJob(JobWindow<Result>* window)
{
    Result result = TakeJobResult(&window->jobs.front());
    window->jobs.pop_front();
    return result;
}

// Runs job(i) for i from 0 to count - 1 through a window and hands each
// result to take(i, result) in order of i, on this thread.
template <typename Job, typename Take>
void RunJobsInOrder(WorkerPool* pool, size_t count, Job job, Take take)
{
    using Result = decltype(job(size_t{0}));
    JobWindow<Result> window(pool);
    size_t launched = 0;
    for (size_t i = 0; i < count; ++i) {
        for (; launched < count && HasRoom(window); ++launched) {
            SubmitJob(&window, [&job, at = launched] { return job(at); });
        }
        take(i, TakeOldestJob(&window));
    }
}
