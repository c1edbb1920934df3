/*
 * Writes one problem line to standard error, and lets a caller end its run with that line and the
 * failing status in a single return statement.
 */
#include "frontend/problem_line.h"

#include <cstdio>

#include "common/run_end.h"

void PrintProblem(const char* program, const std::string& item, const std::string& why)
{
    std::fprintf(stderr, "%s: %s: %s\n", program, item.c_str(), why.c_str());
}

int FailRun(const char* program, const std::string& item, const std::string& why)
{
    PrintProblem(program, item, why);
    return kFailedRun;
}
