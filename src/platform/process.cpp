#include "platform/process.h"

#include <fcntl.h>
#include <limits.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

#include "platform/native_files.h"

extern char** environ;

namespace {

std::vector<char*> ArgumentVector(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    return argv;
}

ProgramOutcome NotStarted(int error)
{
    ProgramOutcome outcome;
    outcome.code = error;
    outcome.reason = std::strerror(error);
    return outcome;
}

// Waits for the child `pid` and tells how it ended.
ProgramOutcome WaitForChild(pid_t pid)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            // Its end cannot be learned (ECHILD where SIGCHLD is ignored):
            // the error is all there is to report.
            return NotStarted(errno);
        }
    }
    ProgramOutcome outcome;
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

}  // namespace

ProgramOutcome RunProgramAndWait(const char* path, const std::vector<std::string>& args)
{
    std::vector<char*> argv = ArgumentVector(args);

    // What we printed so far must precede whatever the program prints.
    std::fflush(nullptr);

    pid_t pid = 0;
    // posix_spawn (not posix_spawnp) never searches the path and, unlike
    // execve, never hands a file it cannot execute to a shell; it reports a
    // missing, non-executable or unloadable program file as its result.
    if (const int error = posix_spawn(&pid, path, nullptr, nullptr, argv.data(), environ); error != 0) {
        return NotStarted(error);
    }
    return WaitForChild(pid);
}

struct QuietProgramState {
    QuietProgramState() = default;
    QuietProgramState(const QuietProgramState&) = delete;
    QuietProgramState& operator=(const QuietProgramState&) = delete;
    ~QuietProgramState()
    {
        if (pid > 0) {
            WaitForChild(pid);
        }
        if (output >= 0) {
            close(output);
        }
    }

    pid_t pid = -1;   // until waited for
    int output = -1;  // the file the program's output goes to
};

QuietProgram::QuietProgram() = default;
QuietProgram::QuietProgram(QuietProgram&&) noexcept = default;
QuietProgram& QuietProgram::operator=(QuietProgram&&) noexcept = default;
QuietProgram::~QuietProgram() = default;

QuietProgram StartQuietProgram(const char* path, const std::vector<std::string>& args)
{
    auto state = std::make_unique<QuietProgramState>();
    // An unnamed file: the system removes it when the last descriptor closes.
    // Ours is not passed on to other programs; the child gets it as its
    // standard output and error only.
    FILE* caught = std::tmpfile();
    if (caught == nullptr) {
        return {};
    }
    state->output = fcntl(fileno(caught), F_DUPFD_CLOEXEC, 3);
    std::fclose(caught);
    if (state->output < 0) {
        return {};
    }
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) {
        return {};
    }
    std::vector<char*> argv = ArgumentVector(args);
    pid_t pid = 0;
    const bool started = posix_spawn_file_actions_adddup2(&actions, state->output, STDOUT_FILENO) == 0 &&
                         posix_spawn_file_actions_adddup2(&actions, state->output, STDERR_FILENO) == 0 &&
                         posix_spawn(&pid, path, &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    if (!started) {
        return {};
    }
    state->pid = pid;
    QuietProgram program;
    program.state = std::move(state);
    return program;
}

ProgramOutcome WaitForQuietProgram(QuietProgram program, bool* printed)
{
    *printed = false;
    if (program.state == nullptr) {
        return NotStarted(ECHILD);
    }
    const ProgramOutcome outcome = WaitForChild(program.state->pid);
    program.state->pid = -1;
    struct stat info{};
    *printed = fstat(program.state->output, &info) != 0 || info.st_size > 0;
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
