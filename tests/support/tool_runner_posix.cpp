// The POSIX side of the test helpers: temporary directories and running a
// program in a directory of its own.
#include "support/tool_runner.h"
#include "support/program_start.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>

namespace {

// Handed to alarm() in the child. The timer survives execv, so a program that runs over is ended
// by SIGALRM and reported as status -1.
constexpr unsigned kRunSeconds = 300;

}  // namespace

TempDir::TempDir()
{
    // An unset or empty TMPDIR falls back to /tmp.
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/morvane-test-XXXXXX";
    // mkdtemp replaces the X characters in place, so it needs a writable, null-terminated copy;
    // the finished name is read back from it.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr) {
        ADD_FAILURE() << "cannot create a temporary directory";
    }
    path_ = buffer.data();
}

ToolResult RunWithOutputIn(const std::string& program, const std::vector<std::string>& args,
                           const std::string& workDir, const ChildLimits& limits, const std::string& outPath,
                           const std::string& errPath)
{
    ToolResult result;
    std::vector<char*> argv;
    for (const std::string& arg : args) {
        // execv takes non-const pointers but does not change the strings. They belong to `args`,
        // which outlives the call.
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);

    // The child changes into the working directory before it starts the
    // program; fork keeps that simple and confined to the tests.
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        int in = open("/dev/null", O_RDONLY);
        // Opened before chdir, so relative output paths are taken from the caller's directory,
        // while a relative `program` is looked up from `workDir`.
        int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || err < 0 || chdir(workDir.c_str()) != 0) {
            // _exit skips the exit handlers and stdio buffers inherited from the test program. The
            // caller sees status 127, as it does when execv fails.
            _exit(127);
        }
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        // A program that hangs is ended instead of the whole test run.
        alarm(kRunSeconds);
        if (limits.addressSpaceBytes != 0) {
            const struct rlimit limit{limits.addressSpaceBytes, limits.addressSpaceBytes};
            if (setrlimit(RLIMIT_AS, &limit) != 0) {
                _exit(127);
            }
        }
        if (limits.fileSizeBytes != 0) {
            // An ignored signal stays ignored across execv, so the program gets a failed write
            // instead of being ended.
            signal(SIGXFSZ, SIG_IGN);
            const struct rlimit limit{limits.fileSizeBytes, limits.fileSizeBytes};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
                _exit(127);
            }
        }
        execv(program.c_str(), argv.data());
        // Reached only when execv fails, since on success it does not return.
        _exit(127);
    }
    if (pid < 0) {
        ADD_FAILURE() << "cannot start " << program;
        return result;
    }
    int wstatus = 0;
    struct rusage usage{};
    // Tries again when a signal interrupts the wait. wait4 reports the usage of this one child,
    // not of all children together.
    while (wait4(pid, &wstatus, 0, &usage) < 0) {
    }
    // A program that exits with 3 gives 3; one ended by a signal gives -1.
    result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    result.peakResidentKb = usage.ru_maxrss;
    return result;
}

std::string ConsoleText(std::string written)
{
    // Line ends are already "\n" here, so the text passes through unchanged.
    return written;
}

bool FileExists(const std::string& path)
{
    struct stat info{};
    // lstat does not follow links, so a symbolic link counts as existing even when its target is
    // gone. IsDirectory uses stat and judges the target.
    return lstat(path.c_str(), &info) == 0;
}

bool IsDirectory(const std::string& path)
{
    struct stat info{};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string ProgramDirectory(const std::string& path)
{
    // "/b/bin/tool" gives "/b/bin"; a path without a slash comes back whole.
    return path.substr(0, path.rfind('/'));
}

void SetEnvironment(const char* name, const char* value)
{
    setenv(name, value, 1);
}

void UnsetEnvironment(const char* name)
{
    unsetenv(name);
}

void MakeExecutable(const std::string& path)
{
    chmod(path.c_str(), 0755);
}

bool MakeHardLink(const std::string& path, const std::string& link)
{
    return ::link(path.c_str(), link.c_str()) == 0;
}

bool MakeSymbolicLink(const std::string& path, const std::string& link)
{
    return ::symlink(path.c_str(), link.c_str()) == 0;
}

void LimitOwnMemory(uint64_t bytes)
{
    rlimit limit{};
    limit.rlim_cur = static_cast<rlim_t>(bytes);
    // Lowering the hard limit too means an unprivileged process cannot raise it again, so this
    // lasts until the process ends.
    limit.rlim_max = static_cast<rlim_t>(bytes);
    setrlimit(RLIMIT_AS, &limit);
}

bool OnWindows()
{
    return false;
}
