// A fault of one item (a frame, a table, a file written, an edit): the item
// and why.  Readers and programs collect them with NoteProblem; the front end
// prints each as "PROGRAM: ITEM: WHY" (frontend/problem_line.h).
#pragma once

#include <string>
#include <utility>
#include <vector>

struct Problem {
    std::string item;
    std::string message;
};

inline void NoteProblem(std::vector<Problem>* problems, std::string item, std::string message)
{
    problems->push_back(Problem{std::move(item), std::move(message)});
}
