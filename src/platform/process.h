// Starting a helper program and waiting for it.
#pragma once

#include <string>
#include <vector>

// How a started program ended, in terms every platform can give.
enum class ProgramEnd {
    kExited,      // it ran and exited; `code` is its exit status
    kKilled,      // a signal (POSIX) or an exception (Windows) ended it;
                  // `code` is its number
    kNotStarted,  // it could not be started, or its end could not be
                  // learned; `code` is the system's error number
};

struct ProgramOutcome {
    ProgramEnd end = ProgramEnd::kNotStarted;
    int code = 0;
    // The system's words for why it could not be started or what ended it
    // ("No such file or directory", "Segmentation fault"); empty for an exit.
    std::string reason;

    bool Succeeded() const { return end == ProgramEnd::kExited && code == 0; }
};

// Flushes every output stream, starts the program file `path` (taken as it
// stands, never looked up along the search path) with the argument vector
// `args` (args[0] included) and no shell, and waits without a time limit for
// it to end.
ProgramOutcome RunProgramAndWait(const char* path, const std::vector<std::string>& args);

// The directory holding the running program's own file, without a trailing
// separator but for a root directory ("/", "C:\"); empty when the system
// cannot tell.
std::string RunningProgramDirectory();
