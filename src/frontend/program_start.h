// What the programs with options do before their run: answer --help and
// --version, refuse a wrong command line, and choose how many threads work.
#pragma once

#include <string>

#include "frontend/command_line.h"

struct ProgramText {
    const char* name;     // "morvane-export"
    const char* version;  // the project's
    const char* help;     // the text of --help
};

// The answer to a command line that asks for no run (any command but kRun):
// --help's text or "NAME VERSION" on standard output (0), or
// "NAME: ERROR (see --help)" on standard error (1).
int AnswerCommand(Command command, const ProgramText& program, const std::string& error);

// The threads -j asked for, or with 0 the processors present (1 when the
// system cannot tell).
int ThreadsToUse(int asked);
