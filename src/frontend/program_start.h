// What every program does before its run: answer --help and --version, and
// refuse a wrong command line.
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

// For the programs whose first argument alone may ask for help or the
// version (the extractor, the converter, the preview): kHelp for "-h" or
// "--help", kVersion for "--version", otherwise kRun.
Command CommandOfFirstArgument(int argc, char** argv);
