// Work cut into batches for the workers, their results taken back in the order
// the batches were started.  A batch is full at a count of items or, beyond
// its first item, at a count of pixels, whichever comes first: small items go
// many to a batch, large ones few.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

#include "platform/worker_pool.h"

struct BatchLimits {
    size_t items = 0;
    int64_t pixels = 0;
};

// True when a batch of `items` items holding `pixels` pixels takes no more.
inline bool BatchIsFull(const BatchLimits& limits, size_t items, int64_t pixels)
{
    return items >= limits.items || pixels >= limits.pixels;
}

template <typename Result>
struct Batches {
    Batches() = default;
    Batches(const Batches&) = delete;
    Batches& operator=(const Batches&) = delete;
    // Batches never taken are given up, not run to their end.
    ~Batches()
    {
        for (WorkerJob<std::vector<Result>>& job : jobs) {
            AbandonJob(&job);
        }
    }

    std::deque<WorkerJob<std::vector<Result>>> jobs;  // in order
    std::deque<size_t> starts;                        // where each one's first item stands
};

// Hands job() (giving a std::vector<Result>) to the workers as the batch whose
// first item stands at `start`.
template <typename Result, typename Job>
void StartBatch(Batches<Result>* batches, WorkerPool* pool, size_t start, Job job)
{
    batches->starts.push_back(start);
    batches->jobs.push_back(RunOnWorker(pool, std::move(job)));
}

// The results of the first batch under way, with where its first item stands.
template <typename Result>
std::vector<Result> TakeFirstBatch(Batches<Result>* batches, size_t* start)
{
    *start = batches->starts.front();
    std::vector<Result> results = TakeJobResult(&batches->jobs.front());
    batches->jobs.pop_front();
    batches->starts.pop_front();
    return results;
}
