#include "support/tool_runner.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

namespace {

constexpr unsigned kRunSeconds = 300;

}  // namespace

TempDir::TempDir()
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/morvane-test-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr) {
        ADD_FAILURE() << "cannot create a temporary directory";
    }
    path_ = buffer.data();
}

TempDir::~TempDir()
{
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
    ToolResult result;
    TempDir capture;
    const std::string outPath = capture.File("stdout");
    const std::string errPath = capture.File("stderr");

    std::vector<char*> argv;
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);

    // The child changes into the working directory before it starts the
    // program; fork keeps that simple and confined to the tests.
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        int in = open("/dev/null", O_RDONLY);
        int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || err < 0 || chdir(workDir.c_str()) != 0) {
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
            signal(SIGXFSZ, SIG_IGN);
            const struct rlimit limit{limits.fileSizeBytes, limits.fileSizeBytes};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
                _exit(127);
            }
        }
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    if (pid < 0) {
        ADD_FAILURE() << "cannot start " << program;
        return result;
    }
    int wstatus = 0;
    struct rusage usage{};
    while (wait4(pid, &wstatus, 0, &usage) < 0) {
    }
    result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    result.peakResidentKb = usage.ru_maxrss;
    result.out = ReadFileText(outPath);
    result.err = ReadFileText(errPath);
    return result;
}

ToolResult RunExtractor(const std::string& workDir, const std::vector<std::string>& args, const ChildLimits& limits)
{
    std::vector<std::string> argv{"MorvaneExtractor"};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProgram(MORVANE_EXE, argv, workDir, limits);
}

void InstallConverter(const std::string& workDir)
{
    std::error_code error;
    std::filesystem::copy_file(PNG2PNM_EXE, workDir + "/png2pnm.exe",
                               std::filesystem::copy_options::overwrite_existing, error);
    ASSERT_FALSE(error) << "cannot copy the converter: " << error.message();
}

bool FileExists(const std::string& path)
{
    struct stat info{};
    return lstat(path.c_str(), &info) == 0;
}

bool IsDirectory(const std::string& path)
{
    struct stat info{};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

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

std::vector<std::string> ListDirectory(const std::string& path)
{
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& item : std::filesystem::directory_iterator(path, error)) {
        names.push_back(item.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

namespace {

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
    ASSERT_EQ(names, expectedNames);
    for (const auto& [name, bytes] : files) {
        EXPECT_TRUE(bytes == expected.at(name)) << name << " differs";
    }
}

void MakeExecutable(const std::string& path)
{
    chmod(path.c_str(), 0755);
}
