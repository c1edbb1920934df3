// The progress line: while standard error is a terminal and it is wanted, one
// line redrawn in place with the items done out of all.  Nothing is drawn
// otherwise.
#pragma once

#include <chrono>
#include <cstddef>

// Whether the line shows the time so far; a line with the time is redrawn at
// most ten times a second, one without at every item.
enum class ProgressTime { kShown, kLeftOut };

struct ProgressLine {
    const char* items = "";  // what is counted: "sheets"
    ProgressTime time = ProgressTime::kLeftOut;
    bool live = false;
    bool shown = false;
    size_t done = 0;
    size_t total = 0;
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point drawn;
};

// A line counting `total` `items`, live when `wanted` and standard error is a
// terminal.
ProgressLine StartProgressLine(bool wanted, size_t total, const char* items, ProgressTime time);

// One more item done.
void StepProgressLine(ProgressLine* line);

// Clears the line, so that a message can take its place.
void ClearProgressLine(ProgressLine* line);

// Clears the line and counts again from none, out of `total`.
void RestartProgressLine(ProgressLine* line, size_t total);
