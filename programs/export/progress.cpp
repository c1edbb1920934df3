/*
 * Steps are counted even when nothing is drawn, and the shown flag tells whether a line stands to
 * be throttled or cleared.
 */
#include "export/progress.h"

#include <cstdio>

#include "platform/files.h"

Progress StartProgress(bool wanted, size_t total)
{
    Progress progress;
    progress.live = wanted && IsTerminal(stderr);
    progress.total = total;
    return progress;
}

void StepProgress(Progress* progress)
{
    ++progress->done;
    if (!progress->live) {
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    // The first step, the last and the one after a clear skip the 100 ms wait, so the line ends on
    // the full count.
    if (progress->shown && progress->done < progress->total && now - progress->drawn < std::chrono::milliseconds(100)) {
        return;
    }
    progress->drawn = now;
    const double seconds = std::chrono::duration<double>(now - progress->start).count();
    std::fprintf(stderr, "\r%zu of %zu frames and animations, %.1f s ", progress->done, progress->total, seconds);
    std::fflush(stderr);
    progress->shown = true;
}

void ClearProgress(Progress* progress)
{
    if (progress->shown) {
        // Returns to the first column, then erases to the row's end.
        std::fprintf(stderr, "\r\033[K");
        progress->shown = false;
    }
}
