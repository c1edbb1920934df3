// The platform side of RunProgram, one file per platform behind it
// (tool_runner_posix.cpp, tool_runner_win32.cpp).
#pragma once

#include <string>
#include <vector>

#include "support/tool_runner.h"

// Runs `program` as RunProgram does, with its standard output and standard
// error going to the files `outPath` and `errPath`; gives its status and
// peak resident set, and leaves the output to the caller.
ToolResult RunWithOutputIn(const std::string& program, const std::vector<std::string>& args,
                           const std::string& workDir, const ChildLimits& limits, const std::string& outPath,
                           const std::string& errPath);

// Console text as the tests compare it: the line ends a program wrote, made
// "\n".
std::string ConsoleText(std::string written);
