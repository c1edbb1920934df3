/*
 * Counts finished items and redraws the count over itself on standard error. StartProgressLine
 * settles once whether anything is drawn, and every step counts even when nothing is. `shown`
 * records that text stands on the screen, so that clearing knows whether there is something to
 * wipe.
 */
#include "frontend/progress_line.h"

#include <cstdio>

#include "platform/files.h"

ProgressLine StartProgressLine(bool wanted, size_t total, const char* items, ProgressTime time)
{
    ProgressLine line;
    line.items = items;
    line.time = time;
    line.live = wanted && IsTerminal(stderr);
    line.total = total;
    return line;
}

void StepProgressLine(ProgressLine* line)
{
    ++line->done;
    if (!line->live) {
        return;
    }
    if (line->time == ProgressTime::kLeftOut) {
        std::fprintf(stderr, "\r%zu of %zu %s ", line->done, line->total, line->items);
        line->shown = true;
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    // The first and the last item pass the 100 ms limit, so the line appears at once and ends on
    // the full count.
    if (line->shown && line->done < line->total && now - line->drawn < std::chrono::milliseconds(100)) {
        return;
    }
    line->drawn = now;
    const double seconds = std::chrono::duration<double>(now - line->start).count();
    std::fprintf(stderr, "\r%zu of %zu %s, %.1f s ", line->done, line->total, line->items, seconds);
    std::fflush(stderr);
    line->shown = true;
}

void ClearProgressLine(ProgressLine* line)
{
    if (line->shown) {
        std::fprintf(stderr, "\r\033[K");
        line->shown = false;
    }
}

void RestartProgressLine(ProgressLine* line, size_t total)
{
    // The new text can be shorter than the old, and \r alone would leave the old tail standing.
    // `start` is kept, so the time runs on.
    ClearProgressLine(line);
    line->done = 0;
    line->total = total;
}
