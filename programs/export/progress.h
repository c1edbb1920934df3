// The progress line: while standard error is a terminal and -q is not given,
// one line redrawn in place with the frames and animations done out of all
// and the time so far.  Nothing is drawn otherwise.
#pragma once

#include <chrono>
#include <cstddef>

struct Progress {
    bool live = false;
    bool shown = false;
    size_t done = 0;
    size_t total = 0;
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point drawn;
};

// A progress line for `total` items, live when `wanted` and standard error is
// a terminal.
Progress StartProgress(bool wanted, size_t total);

// One more item done; the line is redrawn at most ten times a second.
void StepProgress(Progress* progress);

// Clears the line, so that a message can take its place.
void ClearProgress(Progress* progress);
