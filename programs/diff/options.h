// The command line of morvane-diff.
#pragma once

#include <string>

#include "frontend/command_line.h"

struct DiffOptions {
    std::string oldPath;
    std::string newPath;
    std::string pageDir;   // -o: empty writes no page
    bool textconv = false;  // one container listed, not two compared
    bool json = false;      // changes as JSON lines
    int threads = 0;        // 0: the processors present
};

// Reads the arguments after the program name; *error says what is wrong.
Command ParseDiffOptions(int argc, char** argv, DiffOptions* options, std::string* error);

const char* DiffHelpText();
