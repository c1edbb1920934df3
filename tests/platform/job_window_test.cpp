#include "platform/job_window.h"

#include <atomic>
#include <cstddef>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Hands out `count` jobs, each giving its own number, never more than the
// window's size under way, and takes every result back.  The largest number
// of jobs seen under way goes to *widest.
std::vector<int> RunThrough(WorkerPool* pool, int count, size_t* widest)
{
    JobWindow<int> window(pool);
    std::vector<int> taken;
    int next = 0;
    *widest = 0;
    while (next < count || !IsEmpty(window)) {
        while (next < count && HasRoom(window)) {
            const int number = next++;
            SubmitJob(&window, [number] { return number * 3; });
        }
        *widest = window.jobs.size() > *widest ? window.jobs.size() : *widest;
        taken.push_back(TakeOldestJob(&window));
    }
    return taken;
}

}  // namespace

// With 0, 1 and 2 workers: results come back in the order the jobs were
// handed out, all of them, and no more than the window's size is under way.
TEST(JobWindow, ResultsComeInOrderWithinTheBoundWithAnyNumberOfWorkers)
{
    const struct {
        int workers;
        size_t size;
    } cases[] = {{0, 1}, {1, 4}, {2, 6}};
    for (const auto& c : cases) {
        WorkerPool pool;
        StartWorkers(&pool, c.workers);
        EXPECT_EQ(JobWindowSize(&pool), c.size) << c.workers;
        size_t widest = 0;
        const std::vector<int> taken = RunThrough(&pool, 50, &widest);
        std::vector<int> expected;
        for (int i = 0; i < 50; ++i) {
            expected.push_back(i * 3);
        }
        EXPECT_EQ(taken, expected) << c.workers;
        EXPECT_EQ(widest, c.size) << c.workers;
    }
    EXPECT_EQ(JobWindowSize(nullptr), 1u);
}

// A window given up with jobs under way runs none that no worker started,
// and waits for one that did, so that what they use may go with it.
TEST(JobWindow, JobsNotTakenAreGivenUpWhenTheWindowGoes)
{
    std::atomic<int> ran{0};
    WorkerPool pool;
    {
        JobWindow<int> window(&pool);
        for (int i = 0; i < 3; ++i) {
            SubmitJob(&window, [&ran] { return ++ran; });
        }
        EXPECT_EQ(TakeOldestJob(&window), 1);
    }
    EXPECT_EQ(ran.load(), 3);  // without workers each ran as it was handed out
    std::atomic<int> later{0};
    int seen = 0;
    {
        WorkerPool one;
        StartWorkers(&one, 1);
        {
            JobWindow<int> window(&one);
            for (int i = 0; i < 20; ++i) {
                SubmitJob(&window, [&later] { return ++later; });
            }
        }
        seen = later.load();
        // The pool's end runs whatever is still queued on it.
    }
    EXPECT_LE(seen, 20);
    EXPECT_EQ(later.load(), seen);  // nothing ran once the window was gone
}

// Every result reaches take in the order of its number, with 0, 1 and 2
// workers, each job run once.
TEST(JobWindow, RunJobsInOrderHandsEveryResultOverInItsOrder)
{
    for (int workers : {0, 1, 2}) {
        WorkerPool pool;
        StartWorkers(&pool, workers);
        std::atomic<int> runs{0};
        std::vector<size_t> taken;
        RunJobsInOrder(
            &pool, 40,
            [&runs](size_t i) {
                ++runs;
                return i * 7;
            },
            [&taken](size_t i, size_t result) {
                EXPECT_EQ(result, i * 7);
                taken.push_back(i);
            });
        EXPECT_EQ(runs.load(), 40) << workers;
        ASSERT_EQ(taken.size(), 40u) << workers;
        for (size_t i = 0; i < taken.size(); ++i) {
            EXPECT_EQ(taken[i], i) << workers;
        }
    }
}
