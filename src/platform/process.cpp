#include "platform/process.h"

#include <limits.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/native_files.h"

extern char** environ;

ProgramOutcome RunProgramAndWait(const char* path, const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);

    // What we printed so far must precede whatever the program prints.
    std::fflush(nullptr);

    ProgramOutcome outcome;
    pid_t pid = 0;
    // posix_spawn (not posix_spawnp) never searches the path and, unlike
    // execve, never hands a file it cannot execute to a shell; it reports a
    // missing, non-executable or unloadable program file as its result.
    if (const int error = posix_spawn(&pid, path, nullptr, nullptr, argv.data(), environ); error != 0) {
        outcome.code = error;
        outcome.reason = std::strerror(error);
        return outcome;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            // Its end cannot be learned (ECHILD where SIGCHLD is ignored):
            // the error is all there is to report.
            outcome.code = errno;
            outcome.reason = std::strerror(errno);
            return outcome;
        }
    }
    if (WIFSIGNALED(status)) {
        outcome.end = ProgramEnd::kKilled;
        outcome.code = WTERMSIG(status);
        const char* name = strsignal(outcome.code);
        outcome.reason = name != nullptr ? name : "unknown signal";
        return outcome;
    }
    outcome.end = ProgramEnd::kExited;
    outcome.code = WEXITSTATUS(status);
    return outcome;
}

std::string RunningProgramFile()
{
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
    if (length <= 0 || static_cast<size_t>(length) >= sizeof path) {
        return "";
    }
    return std::string(path, static_cast<size_t>(length));
}
