#include "platform/process.h"
#include "platform/process_win32.h"

#include <windows.h>

#include <cstdio>
#include <memory>
#include <utility>

#include "common/text_format.h"
#include "platform/native_files.h"

namespace {

// Appends `arg` to a command line so that the program's start-up code splits
// it back into exactly that argument: quoted when it is empty or holds a
// blank or a quote, with each quote escaped and the backslashes before a
// quote or before the closing quote doubled.
void AppendQuoted(std::string* line, const std::string& arg)
{
    if (!line->empty()) {
        line->push_back(' ');
    }
    if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string::npos) {
        line->append(arg);
        return;
    }
    line->push_back('"');
    size_t backslashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"') {
            line->append(2 * backslashes + 1, '\\');
        } else {
            line->append(backslashes, '\\');
        }
        backslashes = 0;
        line->push_back(c);
    }
    line->append(2 * backslashes, '\\');
    line->push_back('"');
}

}  // namespace

std::string QuoteCommandLine(const std::vector<std::string>& args)
{
    std::string line;
    for (const std::string& arg : args) {
        AppendQuoted(&line, arg);
    }
    return line;
}

namespace {

// The system's words for an error number of GetLastError, without the line
// end it carries.
std::string SystemMessage(DWORD error)
{
    char text[512] = "";
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
                                        0, text, sizeof text, nullptr);
    std::string message(text, length);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.')) {
        message.pop_back();
    }
    if (message.empty()) {
        message = "error " + DecimalDigits(error);
    }
    return message;
}

}  // namespace

namespace {

ProgramOutcome NotStarted(DWORD error)
{
    ProgramOutcome outcome;
    outcome.code = static_cast<int>(error);
    outcome.reason = SystemMessage(error);
    return outcome;
}

// Waits for the process and tells how it ended.
ProgramOutcome WaitForProcess(HANDLE process)
{
    DWORD status = 0;
    if (WaitForSingleObject(process, INFINITE) != WAIT_OBJECT_0 || GetExitCodeProcess(process, &status) == 0) {
        return NotStarted(GetLastError());
    }
    ProgramOutcome outcome;
    // Status codes from 0xC0000000 up are the exceptions that ended it (an
    // access violation is 0xC0000005), the counterpart of a signal.
    if (status >= 0xC0000000u) {
        outcome.end = ProgramEnd::kKilled;
        outcome.code = static_cast<int>(status);
        outcome.reason = "exception 0x" + HexDigits(status, 8, LetterCase::kUpper);
        return outcome;
    }
    outcome.end = ProgramEnd::kExited;
    outcome.code = static_cast<int>(status);
    return outcome;
}

}  // namespace

ProgramOutcome RunProgramAndWait(const char* path, const std::vector<std::string>& args)
{
    std::string line = QuoteCommandLine(args);

    // What we printed so far must precede whatever the program prints.
    std::fflush(nullptr);

    // With the program file given, CreateProcess does not search for it: a
    // name with a directory part ("./tool.exe") means that directory only.
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    if (CreateProcessA(path, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process) ==
        0) {
        return NotStarted(GetLastError());
    }
    CloseHandle(process.hThread);
    const ProgramOutcome outcome = WaitForProcess(process.hProcess);
    CloseHandle(process.hProcess);
    return outcome;
}

struct QuietProgramState {
    QuietProgramState() = default;
    QuietProgramState(const QuietProgramState&) = delete;
    QuietProgramState& operator=(const QuietProgramState&) = delete;
    ~QuietProgramState()
    {
        if (process != nullptr) {
            WaitForSingleObject(process, INFINITE);
            CloseHandle(process);
        }
        if (output != INVALID_HANDLE_VALUE) {
            CloseHandle(output);
        }
    }

    HANDLE process = nullptr;                // until waited for
    HANDLE output = INVALID_HANDLE_VALUE;    // the file the program's output goes to
};

QuietProgram::QuietProgram() = default;
QuietProgram::QuietProgram(QuietProgram&&) noexcept = default;
QuietProgram& QuietProgram::operator=(QuietProgram&&) noexcept = default;
QuietProgram::~QuietProgram() = default;

QuietProgram StartQuietProgram(const char* path, const std::vector<std::string>& args)
{
    auto state = std::make_unique<QuietProgramState>();
    // A file of the temporary directory that the system deletes when its
    // last handle closes; the child inherits the handle as its standard
    // output and error.
    char directory[MAX_PATH + 1];
    char name[MAX_PATH + 1];
    const DWORD length = GetTempPathA(sizeof directory, directory);
    if (length == 0 || length >= sizeof directory || GetTempFileNameA(directory, "mvx", 0, name) == 0) {
        return {};
    }
    SECURITY_ATTRIBUTES inherited{};
    inherited.nLength = sizeof inherited;
    inherited.bInheritHandle = TRUE;
    state->output = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                &inherited, CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE,
                                nullptr);
    if (state->output == INVALID_HANDLE_VALUE) {
        DeleteFileA(name);
        return {};
    }
    std::string line = QuoteCommandLine(args);
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = state->output;
    startup.hStdError = state->output;
    PROCESS_INFORMATION process{};
    if (CreateProcessA(path, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process) ==
        0) {
        return {};
    }
    CloseHandle(process.hThread);
    state->process = process.hProcess;
    QuietProgram program;
    program.state = std::move(state);
    return program;
}

ProgramOutcome WaitForQuietProgram(QuietProgram program, bool* printed)
{
    *printed = false;
    if (program.state == nullptr) {
        return NotStarted(ERROR_INVALID_HANDLE);
    }
    const ProgramOutcome outcome = WaitForProcess(program.state->process);
    CloseHandle(program.state->process);
    program.state->process = nullptr;
    LARGE_INTEGER size{};
    *printed = GetFileSizeEx(program.state->output, &size) == 0 || size.QuadPart > 0;
    return outcome;
}

std::string RunningProgramFile()
{
    char path[MAX_PATH + 1];
    const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    if (length == 0 || length >= sizeof path) {
        return "";
    }
    return std::string(path, length);
}
