// A fault of one item of a container (a frame, a table, a file written): the
// item and why.  Readers collect them; each program says them in its own
// words.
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
