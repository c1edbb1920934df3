// Starting a helper program and waiting for it.
#pragma once

#include <string>
#include <vector>

// Flushes every output stream, starts the program file `path` (taken as it
// stands, never looked up along the search path) with the argument vector
// `args` (args[0] included) and no shell, and waits without a time limit for
// it to end.  The result is true when the program ran and exited with status
// 0; callers may ignore it.
bool RunProgramAndWait(const char* path, const std::vector<std::string>& args);
