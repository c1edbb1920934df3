// The problems of one container's export: each goes on standard error at
// once, as one line naming the container, the item and why, and is kept for
// the manifest.  Any problem makes the export's status 2.
#pragma once

#include <string>
#include <vector>

#include "common/problem.h"
#include "export/progress.h"

struct Problems {
    std::string container;  // as given on the command line
    Progress* progress = nullptr;
    std::vector<Problem> list;
};

void AddProblem(Problems* problems, std::string item, std::string message);

// Adds the problems of `held` (found ahead of their turn, or by a reader that
// only collects them), in their order, each with its line.
void AddHeldProblems(Problems* problems, const std::vector<Problem>& held);
