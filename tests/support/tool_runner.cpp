/*
 * Supports tests that start the built programs and examine what they leave behind. The functions
 * for the three tools put a program name before the arguments and go through RunProgram, which has
 * the platform's RunWithOutputIn send the output to files and then reads them back. Other helpers
 * move bytes between memory, files and streams, or turn a directory tree into a sorted map that
 * can be compared with another taken earlier or built by hand.
 */
#include "support/tool_runner.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "support/program_start.h"

TempDir::~TempDir()
{
    // The overloads taking an error code are used so that a failed cleanup does not throw out of
    // the destructor.
    std::error_code ignored;
    // Make every directory writable again first, in case a test locked one.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
        if (it->is_directory(ignored)) {
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ignored);
        }
    }
    std::filesystem::remove_all(path_, ignored);
}

ToolResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::string& workDir, const ChildLimits& limits)
{
    // The program writes its output into files, read once it has ended.
    TempDir capture;
    // The files sit in their own directory, apart from `workDir`, so a listing of `workDir` does
    // not pick them up. They must be read before `capture` goes out of scope and deletes them.
    const std::string outPath = capture.File("stdout");
    const std::string errPath = capture.File("stderr");
    ToolResult result = RunWithOutputIn(program, args, workDir, limits, outPath, errPath);
    result.out = ConsoleText(ReadFileText(outPath));
    result.err = ConsoleText(ReadFileText(errPath));
    return result;
}

ToolResult RunExtractor(const std::string& workDir, const std::vector<std::string>& args, const ChildLimits& limits)
{
    // This is argv[0], the name the program sees for itself; the file actually started is
    // MORVANE_EXE.
    std::vector<std::string> argv{"MorvaneExtractor"};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProgram(MORVANE_EXE, argv, workDir, limits);
}

ToolResult RunExport(const std::string& workDir, const std::vector<std::string>& args, const ChildLimits& limits)
{
    std::vector<std::string> argv{"morvane-export"};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProgram(EXPORT_EXE, argv, workDir, limits);
}

ToolResult RunImport(const std::string& workDir, const std::vector<std::string>& args, const ChildLimits& limits)
{
    std::vector<std::string> argv{"morvane-import"};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProgram(IMPORT_EXE, argv, workDir, limits);
}

void InstallConverter(const std::string& workDir)
{
    std::error_code error;
    // Overwriting lets a test install the converter twice into the same directory.
    std::filesystem::copy_file(PNG2PNM_EXE, workDir + "/png2pnm.exe",
                               std::filesystem::copy_options::overwrite_existing, error);
    ASSERT_FALSE(error) << "cannot copy the converter: " << error.message();
}

Bytes BytesOf(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

// A file that cannot be opened gives empty bytes, the same as an empty file; a test that cares
// must ask FileExists.
Bytes ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string ReadFileText(const std::string& path)
{
    Bytes bytes = ReadFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

void WriteFileText(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

void WriteBytes(const std::string& path, const Bytes& bytes)
{
    if (!WriteBytesToFile(path, bytes)) {
        ADD_FAILURE() << "cannot write " << path;
    }
}

// std::tmpfile() will not do: on Windows it makes its files in the root of
// the current drive, where a user may not write, under names that test
// programs running side by side can both pick, and gives null when it fails.
// Each program here names its files in a directory of its own.
FILE* ScratchStream()
{
    // One directory serves the whole program and is removed when statics are destroyed. The atomic
    // counter gives each call its own name (stream-0, stream-1 and so on), even when threads call
    // at once.
    static TempDir dir;
    static std::atomic<unsigned> made{0};
    const std::string path = dir.File("stream-" + std::to_string(made++));
    FILE* stream = std::fopen(path.c_str(), "w+b");
    if (stream == nullptr) {
        std::fprintf(stderr, "cannot create the scratch file %s\n", path.c_str());
        std::abort();
    }
    // Where an open file can be removed, it goes at once; elsewhere the
    // directory goes with it when the program ends.
    std::remove(path.c_str());
    return stream;
}

FILE* StreamOfBytes(const Bytes& bytes)
{
    FILE* stream = ScratchStream();
    // An empty vector's data() may be null, which fwrite must not be given.
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), stream) != bytes.size()) {
        ADD_FAILURE() << "cannot write a scratch stream";
    }
    // Puts the reader at the first byte; C also requires a repositioning or a flush between
    // writing a stream and reading it.
    std::rewind(stream);
    return stream;
}

Bytes ReadWholeStream(FILE* stream)
{
    Bytes bytes;
    // Pushes out pending writes before reading. Afterwards the stream stands at its end, not where
    // the caller had left it.
    std::fflush(stream);
    std::rewind(stream);
    unsigned char chunk[4096];
    size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, stream)) > 0) {
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    return bytes;
}

OwnedStream OpenBytes(const Bytes& bytes)
{
    return OwnedStream(StreamOfBytes(bytes));
}

std::vector<std::string> ListDirectory(const std::string& path)
{
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& item : std::filesystem::directory_iterator(path, error)) {
        names.push_back(item.path().filename().string());
    }
    // Directory iteration has no defined order, so sorting is what makes lists comparable. A
    // directory that cannot be opened gives an empty list.
    std::sort(names.begin(), names.end());
    return names;
}

namespace {

// Walks depth first, with `prefix` carrying the path from the root: inside "00000001/" the file
// "00000000.jpg" is stored as "00000001/00000000.jpg". Directories get an entry with no bytes, so
// an empty one still shows in a comparison.
void AddFiles(const std::string& path, const std::string& prefix, std::map<std::string, Bytes>* files)
{
    for (const std::string& name : ListDirectory(path)) {
        const std::string full = path + "/" + name;
        if (IsDirectory(full)) {
            (*files)[prefix + name + "/"] = {};
            AddFiles(full, prefix + name + "/", files);
        } else {
            (*files)[prefix + name] = ReadFileBytes(full);
        }
    }
}

}  // namespace

std::map<std::string, Bytes> SnapshotFiles(const std::string& path)
{
    std::map<std::string, Bytes> files;
    AddFiles(path, "", &files);
    return files;
}

void ExpectSameFiles(const std::map<std::string, Bytes>& files, const std::map<std::string, Bytes>& expected)
{
    std::vector<std::string> names;
    std::vector<std::string> expectedNames;
    for (const auto& [name, bytes] : files) {
        names.push_back(name);
    }
    for (const auto& [name, bytes] : expected) {
        expectedNames.push_back(name);
    }
    // Stops here when the names differ, which guarantees that expected.at() below finds each name.
    // Both maps are sorted by key, so equal sets of names give equal lists.
    ASSERT_EQ(names, expectedNames);
    for (const auto& [name, bytes] : files) {
        // Compared inside EXPECT_TRUE so that a failure names the file instead of printing its
        // bytes.
        EXPECT_TRUE(bytes == expected.at(name)) << name << " differs";
    }
}

std::vector<std::string> AbsoluteNamesOf(const std::string& path)
{
    std::vector<std::string> names;
    // Keeps the order of discovery and drops repeats.
    auto add = [&names](std::string name) {
        if (std::find(names.begin(), names.end(), name) == names.end()) {
            names.push_back(std::move(name));
        }
    };
    std::error_code error;
    std::string absolute = std::filesystem::absolute(path, error).string();
    if (error) {
        ADD_FAILURE() << "cannot make " << path << " absolute: " << error.message();
        absolute = path;
    }
    for (char separator : {'/', '\\'}) {
        std::string name = absolute;
        // Turns the other separator into this one. "C:\t\a" yields "C:/t/a" and "/t/a" in the
        // first round, then "C:\t\a" and "\t\a" in the second; "/t/a" yields just itself and
        // "\t\a".
        std::replace(name.begin(), name.end(), separator == '/' ? '\\' : '/', separator);
        add(name);
        if (name.size() > 2 && name[1] == ':') {
            add(name.substr(2));
        }
    }
    return names;
}
