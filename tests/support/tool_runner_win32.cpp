// The Windows side of the test helpers: temporary directories and running a
// program in a directory of its own.
#include "support/tool_runner.h"
#include "support/program_start.h"

#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>

#include <gtest/gtest.h>

#include "platform/process_win32.h"

namespace {

constexpr DWORD kRunMilliseconds = 300 * 1000;

HANDLE OpenInheritable(const std::string& path, DWORD access, DWORD creation)
{
    SECURITY_ATTRIBUTES inherit{};
    inherit.nLength = sizeof(inherit);
    inherit.bInheritHandle = TRUE;
    return CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, creation,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

TempDir::TempDir()
{
    std::error_code error;
    const std::filesystem::path base = std::filesystem::temp_directory_path(error);
    std::random_device random;
    for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
        char name[32];
        std::snprintf(name, sizeof name, "morvane-test-%08x", static_cast<unsigned>(random()));
        const std::string candidate = (base / name).string();
        if (CreateDirectoryA(candidate.c_str(), nullptr) != 0) {
            path_ = candidate;
        }
    }
    if (path_.empty()) {
        ADD_FAILURE() << "cannot create a temporary directory";
    }
}

namespace {

// The memory limit holds for the program's committed memory, through a job
// object of its own, which the caller closes once the program has ended.
HANDLE LimitMemory(HANDLE process, const ChildLimits& limits, const std::string& program)
{
    if (limits.addressSpaceBytes == 0) {
        return nullptr;
    }
    HANDLE job = CreateJobObjectA(nullptr, nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limit{};
    limit.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_PROCESS_MEMORY;
    limit.ProcessMemoryLimit = static_cast<SIZE_T>(limits.addressSpaceBytes);
    if (job == nullptr || SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limit, sizeof limit) == 0 ||
        AssignProcessToJobObject(job, process) == 0) {
        ADD_FAILURE() << "cannot limit the memory of " << program;
    }
    return job;
}

// Waits for the program (one that hangs is ended instead of the whole test
// run), then takes its status and peak memory and closes its handle.
ToolResult AwaitProcess(HANDLE process)
{
    ToolResult result;
    if (WaitForSingleObject(process, kRunMilliseconds) != WAIT_OBJECT_0) {
        TerminateProcess(process, 0xC0000000u);
        WaitForSingleObject(process, INFINITE);
    }
    DWORD status = 0;
    GetExitCodeProcess(process, &status);
    PROCESS_MEMORY_COUNTERS memory{};
    if (K32GetProcessMemoryInfo(process, &memory, sizeof memory) != 0) {
        result.peakResidentKb = static_cast<long>(memory.PeakWorkingSetSize / 1024);
    }
    CloseHandle(process);
    // Status codes from 0xC0000000 up are exceptions, not exits.
    result.status = status >= 0xC0000000u ? -1 : static_cast<int>(status);
    return result;
}

}  // namespace

ToolResult RunWithOutputIn(const std::string& program, const std::vector<std::string>& args,
                           const std::string& workDir, const ChildLimits& limits, const std::string& outPath,
                           const std::string& errPath)
{
    ToolResult result;
    HANDLE in = OpenInheritable("NUL", GENERIC_READ, OPEN_EXISTING);
    HANDLE out = OpenInheritable(outPath, GENERIC_WRITE, CREATE_ALWAYS);
    HANDLE err = OpenInheritable(errPath, GENERIC_WRITE, CREATE_ALWAYS);
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in;
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION process{};
    std::string line = QuoteCommandLine(args);
    std::fflush(nullptr);
    const bool started = in != INVALID_HANDLE_VALUE && out != INVALID_HANDLE_VALUE &&
                         err != INVALID_HANDLE_VALUE &&
                         CreateProcessA(program.c_str(), line.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED,
                                        nullptr, workDir.c_str(), &startup, &process) != 0;
    for (HANDLE handle : {in, out, err}) {
        if (handle != INVALID_HANDLE_VALUE) {
            CloseHandle(handle);
        }
    }
    if (!started) {
        ADD_FAILURE() << "cannot start " << program;
        return result;
    }
    HANDLE job = LimitMemory(process.hProcess, limits, program);
    ResumeThread(process.hThread);
    CloseHandle(process.hThread);
    result = AwaitProcess(process.hProcess);
    if (job != nullptr) {
        CloseHandle(job);
    }
    return result;
}

// The console writes "\r\n" for each line end.
std::string ConsoleText(std::string written)
{
    written.erase(std::remove(written.begin(), written.end(), '\r'), written.end());
    return written;
}

bool FileExists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool IsDirectory(const std::string& path)
{
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::string ProgramDirectory(const std::string& path)
{
    char full[MAX_PATH + 1];
    const DWORD length = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
    if (length == 0 || length >= sizeof full) {
        return "";
    }
    const std::string native(full, length);
    return native.substr(0, native.find_last_of("\\/"));
}

void SetEnvironment(const char* name, const char* value)
{
    _putenv_s(name, value);
}

void UnsetEnvironment(const char* name)
{
    // An empty value removes the variable.
    _putenv_s(name, "");
}

void MakeExecutable(const std::string& /*path*/)
{
    // Whether a file runs depends on its name and contents only.
}

bool MakeHardLink(const std::string& path, const std::string& link)
{
    return CreateHardLinkA(link.c_str(), path.c_str(), nullptr) != 0;
}

bool MakeSymbolicLink(const std::string& path, const std::string& link)
{
    // Without administrator rights only in developer mode (the flag); and
    // Wine answers success without making one, so the link must be there.
    constexpr DWORD kUnprivileged = 0x2;
    return CreateSymbolicLinkA(link.c_str(), path.c_str(), kUnprivileged) != 0 && FileExists(link);
}

void LimitOwnMemory(uint64_t bytes)
{
    // The job object stays open, and the limit in force, until the process
    // ends.
    HANDLE job = CreateJobObjectA(nullptr, nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limit{};
    limit.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_PROCESS_MEMORY;
    limit.ProcessMemoryLimit = static_cast<SIZE_T>(bytes);
    if (job != nullptr && SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limit, sizeof limit) != 0) {
        AssignProcessToJobObject(job, GetCurrentProcess());
    }
}

bool OnWindows()
{
    return true;
}
