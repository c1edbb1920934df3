// How many threads a run uses and how many of them are workers.  The thread
// count comes from -j N (the export and the import) or from MORVANE_THREADS
// (the extractor); each program puts its threads to work in its own way,
// named here so that the three ways sit side by side.
#pragma once

#include "platform/worker_pool.h"

// The most MORVANE_THREADS takes.
inline constexpr int kMaxEnvironmentThreads = 4;

// MORVANE_THREADS when it is a number from 1 to kMaxEnvironmentThreads;
// otherwise the processors present, at most kMaxEnvironmentThreads.
int ThreadsFromEnvironment();

// The threads -j asked for, or with 0 the processors present (1 when the
// system cannot tell).
int ThreadsToUse(int asked);

// What a program's thread count means.
enum class ThreadUse {
    // Every thread is a worker that encodes, beside the thread that writes
    // (the export's -j N).
    kWorkersBesideWriter,
    // With one, the thread that writes does everything; with more, that many
    // workers do the work while it hands it out and takes it back in order
    // (the import's -j N).
    kAllWorkersOrNone,
    // With one, the main thread does everything; with more, one worker helps
    // it, however many more (MORVANE_THREADS of the extractor).
    kOneHelper,
};

// The worker threads to start for `threads` threads used as `use` says.
int WorkersFor(int threads, ThreadUse use);

// Starts the workers of `threads` threads used as `use` says.
void StartThreadsFor(WorkerPool* pool, int threads, ThreadUse use);
