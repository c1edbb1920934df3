#include "export/problems.h"

#include <cstdio>
#include <utility>

void AddProblem(Problems* problems, std::string item, std::string message)
{
    if (problems->progress != nullptr) {
        ClearProgress(problems->progress);
    }
    std::fprintf(stderr, "morvane-export: %s: %s: %s\n", problems->container.c_str(), item.c_str(), message.c_str());
    problems->list.push_back(Problem{std::move(item), std::move(message)});
}

void AddHeldProblems(Problems* problems, const std::vector<Problem>& held)
{
    for (const Problem& problem : held) {
        AddProblem(problems, problem.item, problem.message);
    }
}
