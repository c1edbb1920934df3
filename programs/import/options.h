// The command line of morvane-import.
#pragma once

#include <string>

#include "frontend/command_line.h"

struct ImportOptions {
    std::string container;
    std::string exportDir;
    std::string output;  // empty: the default name
    bool force = false;
    bool dryRun = false;
    bool keepGoing = false;
    bool alwaysWrite = false;
    bool progressLine = true;  // -q turns it off
    int threads = 0;  // 0: the processors present
};

// Reads the arguments after the program name; *error says what is wrong.
Command ParseImportOptions(int argc, char** argv, ImportOptions* options, std::string* error);

const char* ImportHelpText();

// The container's file name with ".imported" before its extension, in the
// working directory: box.dat gives box.imported.dat.
std::string DefaultImportOutput(const std::string& container);
