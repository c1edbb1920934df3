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
    // False for a reader of the container that reports in words of its own
    // (the import), and for problems found ahead of their turn, which
    // AddHeldProblems gives their lines later: the problems are only kept.
    bool print = true;
};

void AddProblem(Problems* problems, std::string item, std::string message);

// Adds the problems of `held`, in their order, each with its line.
void AddHeldProblems(Problems* problems, const Problems& held);
