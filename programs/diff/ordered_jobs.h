// Jobs handed to the workers a few at a time and their results taken back in
// the order they were started, so that what is printed is the same with any
// number of threads.
#pragma once

#include <cstddef>
#include <deque>
#include <utility>

#include "platform/worker_pool.h"

// Runs job(i) for i from 0 to count - 1 on the workers, at most one more at a
// time than there are workers, and hands each result to take(i, result) in
// order of i.
template <typename Job, typename Take>
void RunInOrder(WorkerPool* pool, size_t count, Job job, Take take)
{
    using Result = decltype(job(size_t{0}));
    const size_t inFlight = pool == nullptr ? 1 : pool->threads.size() + 1;
    std::deque<WorkerJob<Result>> jobs;
    size_t launched = 0;
    for (size_t i = 0; i < count; ++i) {
        while (launched < count && jobs.size() < inFlight) {
            const size_t at = launched++;
            jobs.push_back(RunOnWorker(pool, [&job, at] { return job(at); }));
        }
        Result result = TakeJobResult(&jobs.front());
        jobs.pop_front();
        take(i, std::move(result));
    }
}
