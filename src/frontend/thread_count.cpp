/*
 * Turns a request or the machine's processor count into a number of threads, and that number into
 * the workers to start for one way of sharing the work.
 */
#include "frontend/thread_count.h"

#include <cstdlib>
#include <thread>

int ThreadsFromEnvironment()
{
    if (const char* text = std::getenv("MORVANE_THREADS")) {
        // Exactly one digit is taken: "3" gives 3, while "0", "5" and "12" fall through to the
        // processor count. An empty text fails the first test, so text[1] is not read.
        if (text[0] >= '1' && text[0] <= '0' + kMaxEnvironmentThreads && text[1] == '\0') {
            return text[0] - '0';
        }
    }
    const unsigned present = std::thread::hardware_concurrency();
    const unsigned most = kMaxEnvironmentThreads;
    return present == 0 ? 1 : static_cast<int>(present < most ? present : most);
}

int ThreadsToUse(int asked)
{
    if (asked != 0) {
        return asked;
    }
    const unsigned present = std::thread::hardware_concurrency();
    return present == 0 ? 1 : static_cast<int>(present);
}

int WorkersFor(int threads, ThreadUse use)
{
    switch (use) {
    case ThreadUse::kWorkersBesideWriter:
        return threads;
    case ThreadUse::kAllWorkersOrNone:
        return threads > 1 ? threads : 0;
    case ThreadUse::kOneHelper:
        return threads > 1 ? 1 : 0;
    }
    return 0;
}

void StartThreadsFor(WorkerPool* pool, int threads, ThreadUse use)
{
    StartWorkers(pool, WorkersFor(threads, use));
}
