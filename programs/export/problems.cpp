/*
 * Prints each problem before storing it, since storing moves its strings away; collected ones take
 * the same path one by one.
 */
#include "export/problems.h"

#include <utility>

#include "frontend/problem_line.h"

void AddProblem(ExportProblems* problems, std::string item, std::string message)
{
    // The message would otherwise start on the drawn line's row.
    if (problems->progress != nullptr) {
        ClearProgressLine(problems->progress);
    }
    PrintProblem("morvane-export", problems->container + ": " + item, message);
    NoteProblem(&problems->list, std::move(item), std::move(message));
}

void AddCollectedProblems(ExportProblems* problems, const std::vector<Problem>& collected)
{
    for (const Problem& problem : collected) {
        AddProblem(problems, problem.item, problem.message);
    }
}
