#include "frontend/thread_count.h"

#include <cstdlib>

#include <gtest/gtest.h>

namespace {

// MORVANE_THREADS set to `value`; null unsets it.
void SetThreadsVariable(const char* value)
{
#ifdef _WIN32
    _putenv_s("MORVANE_THREADS", value == nullptr ? "" : value);
#else
    if (value == nullptr) {
        unsetenv("MORVANE_THREADS");
    } else {
        setenv("MORVANE_THREADS", value, 1);
    }
#endif
}

}  // namespace

// What each program makes of its thread count: the export's -j N are all
// encoders beside the writer, the import's are workers only from 2 on, and
// the extractor never starts more than its one helper.
TEST(ThreadCount, EachUseStartsItsWorkers)
{
    const struct {
        int threads;
        ThreadUse use;
        int workers;
    } cases[] = {
        {1, ThreadUse::kWorkersBesideWriter, 1}, {4, ThreadUse::kWorkersBesideWriter, 4},
        {1, ThreadUse::kAllWorkersOrNone, 0},    {2, ThreadUse::kAllWorkersOrNone, 2},
        {8, ThreadUse::kAllWorkersOrNone, 8},    {1, ThreadUse::kOneHelper, 0},
        {2, ThreadUse::kOneHelper, 1},           {4, ThreadUse::kOneHelper, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WorkersFor(c.threads, c.use), c.workers) << c.threads << " " << static_cast<int>(c.use);
    }
}

// MORVANE_THREADS takes one digit from 1 to 4; anything else leaves the
// processors present, at most 4.
TEST(ThreadCount, TheEnvironmentTakesOneToFour)
{
    const char* const ignored[] = {"0", "5", "12", "2x", ""};
    SetThreadsVariable("1");
    EXPECT_EQ(ThreadsFromEnvironment(), 1);
    SetThreadsVariable("4");
    EXPECT_EQ(ThreadsFromEnvironment(), 4);
    SetThreadsVariable(nullptr);
    const int present = ThreadsFromEnvironment();
    EXPECT_GE(present, 1);
    EXPECT_LE(present, kMaxEnvironmentThreads);
    for (const char* value : ignored) {
        SetThreadsVariable(value);
        EXPECT_EQ(ThreadsFromEnvironment(), present) << value;
    }
    SetThreadsVariable(nullptr);
}
