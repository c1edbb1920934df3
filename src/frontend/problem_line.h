// A problem of one item, said the one way every program says it: one line
// "PROGRAM: ITEM: WHY" on standard error.
#pragma once

#include <string>

void PrintProblem(const char* program, const std::string& item, const std::string& why);

// Prints the problem that ends a run and gives the status of a failed run.
int FailRun(const char* program, const std::string& item, const std::string& why);
