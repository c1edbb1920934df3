// The problems of one container's export: each goes on standard error at
// once, as one line naming the container, the item and why, and is kept for
// the manifest.  Any problem makes the export's status 2.
#pragma once

#include <string>
#include <vector>

#include "common/problem.h"
#include "frontend/progress_line.h"

struct ExportProblems {
    std::string container;  // as given on the command line
    ProgressLine* progress = nullptr;
    std::vector<Problem> list;
};

void AddProblem(ExportProblems* problems, std::string item, std::string message);

// Adds, in their order and each with its line, problems that a reader only
// collected or that were found ahead of their turn.
void AddCollectedProblems(ExportProblems* problems, const std::vector<Problem>& collected);
