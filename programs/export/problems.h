// The problems of one container's export: each goes on standard error at
// once, as one line naming the container, the item and why, and is kept for
// the manifest.  Any problem makes the export's status 2.
#pragma once

#include <string>
#include <vector>

#include "export/progress.h"

struct Problem {
    std::string item;
    std::string message;
};

struct Problems {
    std::string container;  // as given on the command line
    Progress* progress = nullptr;
    std::vector<Problem> list;
    // Found ahead of their turn: kept without a line on standard error
    // until AddHeldProblems gives them their turn.
    bool held = false;
};

void AddProblem(Problems* problems, std::string item, std::string message);

// Adds the problems of `held`, in their order, each with its line.
void AddHeldProblems(Problems* problems, const Problems& held);
