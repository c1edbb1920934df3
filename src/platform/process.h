// Starting a helper program and waiting for it.
#pragma once

#include <memory>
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

// A program started to run beside this one, its standard output and error
// caught in an unnamed temporary file instead of shown.  Dropped before
// WaitForQuietProgram, it still waits for the program's end.
struct QuietProgramState;
struct QuietProgram {
    QuietProgram();
    QuietProgram(QuietProgram&&) noexcept;
    QuietProgram& operator=(QuietProgram&&) noexcept;
    ~QuietProgram();
    std::unique_ptr<QuietProgramState> state;  // null: nothing was started
};

// Starts the program file `path` as RunProgramAndWait does, with its output
// caught, and does not wait.  Nothing is flushed: nothing of the program
// reaches this program's streams.  A program that cannot be started, or
// whose output has nowhere to go, gives a QuietProgram without state.
QuietProgram StartQuietProgram(const char* path, const std::vector<std::string>& args);

// Waits without a time limit for a program StartQuietProgram started, and
// tells how it ended and whether it wrote any output (`printed`).  A
// program that was not started ended kNotStarted.
ProgramOutcome WaitForQuietProgram(QuietProgram program, bool* printed);

// The directory holding the running program's own file, without a trailing
// separator but for a root directory ("/", "C:\"); empty when the system
// cannot tell.
std::string RunningProgramDirectory();
