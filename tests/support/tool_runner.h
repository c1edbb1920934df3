// Helpers for tests that run the built programs in a fresh directory.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "writer/container_writer.h"

// A fresh temporary directory, removed with everything in it at the end of
// the test.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

struct ToolResult {
    int status = -1;  // exit status, or -1 when the program did not exit normally
    std::string out;
    std::string err;
    long peakResidentKb = 0;  // the largest resident set the program reached
};

// Limits a program runs under; 0 leaves a limit as it is.
struct ChildLimits {
    uint64_t addressSpaceBytes = 0;  // RLIMIT_AS
    // RLIMIT_FSIZE, with SIGXFSZ ignored: a write past it fails instead of
    // ending the program, as on a full disk.
    uint64_t fileSizeBytes = 0;
};

// True in the sanitizer builds (AddressSanitizer, ThreadSanitizer), whose
// programs reserve terabytes of address space for their shadow memory and
// cannot start under an address-space limit.
constexpr bool kSanitizedBuild = MORVANE_SANITIZED;

// Runs `program` with `args` (argv[0] included) in `workDir`, standard input
// empty, and collects standard output and standard error.  A program still
// running after five minutes is killed (status -1).
ToolResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::string& workDir, const ChildLimits& limits = {});

// Runs the built MorvaneExtractor in `workDir` with the given arguments after
// the program name.
ToolResult RunExtractor(const std::string& workDir, const std::vector<std::string>& args,
                        const ChildLimits& limits = {});

// Runs the built morvane-export in `workDir` with the given arguments after
// the program name.
ToolResult RunExport(const std::string& workDir, const std::vector<std::string>& args, const ChildLimits& limits = {});

// Runs the built morvane-import in `workDir` with the given arguments after
// the program name.
ToolResult RunImport(const std::string& workDir, const std::vector<std::string>& args, const ChildLimits& limits = {});

// Copies the built converter into `workDir` as "png2pnm.exe".
void InstallConverter(const std::string& workDir);

// The bytes of `text`, as file data.
Bytes BytesOf(const std::string& text);
bool FileExists(const std::string& path);
bool IsDirectory(const std::string& path);
Bytes ReadFileBytes(const std::string& path);
std::string ReadFileText(const std::string& path);
void WriteFileText(const std::string& path, const std::string& text);
// Writes `bytes` as the file `path`, replacing it; a file that cannot be
// written fails the test.
void WriteBytes(const std::string& path, const Bytes& bytes);
// A fresh, empty file open for reading and writing in binary mode, in a
// directory of this test program's own that is removed when it ends; the
// caller closes it.  Never null: a file that cannot be created ends the
// program with a message.
FILE* ScratchStream();
// A stream that reads `bytes` (a scratch file holding them); the caller
// closes it.
FILE* StreamOfBytes(const Bytes& bytes);
// Everything written to `stream` so far, read back from its start.
Bytes ReadWholeStream(FILE* stream);
// A stream closed when it goes out of scope.
struct StreamCloser {
    void operator()(FILE* stream) const { std::fclose(stream); }
};
using OwnedStream = std::unique_ptr<FILE, StreamCloser>;
// StreamOfBytes, closed when it goes out of scope.
OwnedStream OpenBytes(const Bytes& bytes);
// Names in a directory, sorted, without "." and "..".
std::vector<std::string> ListDirectory(const std::string& path);
// Every file under `path` with its bytes, named from `path` on (such as
// "00000001/00000000.jpg"); directories appear as names ending in "/".
std::map<std::string, Bytes> SnapshotFiles(const std::string& path);
// Expects the same names and, file by file, the same bytes.
void ExpectSameFiles(const std::map<std::string, Bytes>& files, const std::map<std::string, Bytes>& expected);
// The absolute spellings a hostile name could give for the file `path`:
// with slashes and with backslashes, and, where it begins with a drive
// prefix such as "C:", each without it too, from the root of the current
// drive.  Tests use them to aim names that must be refused at their own
// scratch directories, never at a fixed place of the system, so that a guard
// that fails leaves a file that the test finds.
std::vector<std::string> AbsoluteNamesOf(const std::string& path);
// The directory of the program file `path` as the program itself names it
// (its own directory, as the system gives it to the running program).
std::string ProgramDirectory(const std::string& path);
// Sets or removes a variable of this process's environment, which the
// programs it starts inherit.
void SetEnvironment(const char* name, const char* value);
void UnsetEnvironment(const char* name);
// Makes a file executable (for fixture converter scripts).
void MakeExecutable(const std::string& path);
// Gives the file `path` the second name `link` (a hard link); false when the
// file system cannot.
bool MakeHardLink(const std::string& path, const std::string& link);
// Makes `link` a symbolic link to `path`; false when it was not made.
bool MakeSymbolicLink(const std::string& path, const std::string& link);
// Limits the memory of this process itself: its address space on POSIX
// (RLIMIT_AS), its committed memory on Windows (a job object, which Wine does
// not enforce).
void LimitOwnMemory(uint64_t bytes);
// True in the Windows build, where a few results differ by design (the
// native separator, the names Windows refuses).
bool OnWindows();
