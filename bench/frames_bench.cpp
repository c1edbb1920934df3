// Time per frame of whole runs on containers of 1,000, 10,000 and 100,000
// frames cut from eight small sheets: the name resolution and the frame
// lookup are linear, so the time per frame stays flat as the tables grow.
// The index table alone, read in process, is measured the same way.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "extractor/frames/index_phase.h"
#include "writer/container_writer.h"
#include "writer/option_tables.h"
#include "writer/png_writer.h"

namespace {

// MakeTables deals the animations out over these sheets in turn and names them by the IDs 0x10 to
// 0x17.
constexpr int kSheets = 8;
constexpr int kFramesPerAnimation = 10;

// Colour rises with x and y, and blue tells the sheets apart. The products must fit a byte: at
// most 31 * 8 = 248 for red and green, and 7 * 30 = 210 for blue.
Bytes SheetPng(int sheet)
{
    constexpr int kSide = 32;
    std::vector<unsigned char> rgb;
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            rgb.insert(rgb.end(), {static_cast<unsigned char>(x * 8), static_cast<unsigned char>(y * 8),
                                   static_cast<unsigned char>(sheet * 30)});
        }
    }
    return PngFromRgb(kSide, kSide, rgb);
}

// Zero-padding keeps every name at eight characters up to 9,999,999 frames, so the bytes per name
// stay the same as the tables grow. The three tables refer to a frame by this same text.
std::string FrameName(int frame)
{
    char name[32];
    std::snprintf(name, sizeof name, "f%07d", frame);
    return name;
}

// The three option tables for `frames` frames: animations of ten frames, one
// image entry per animation, each on one sheet.
struct Tables {
    Bytes index;
    Bytes anims;
    Bytes images;
};

// Builds all three tables in one pass so that they agree on names and order. Frame 25, for
// example, falls in animation 25 / 10 = 2, on sheet 0x10 + 2 = 0x12, with its piece taken from
// offset (25 % 4) * 8 = 8.
Tables MakeTables(int frames)
{
    std::vector<IndexOptEntry> entries;
    std::vector<std::vector<std::string>> animations;
    std::vector<std::vector<FrameRecord>> imageEntries;
    for (int frame = 0; frame < frames; ++frame) {
        const int animation = frame / kFramesPerAnimation;
        const uint32_t sheetId = 0x10 + static_cast<uint32_t>(animation % kSheets);
        // Frame 0 opens the first group, so back() below has an element to return from the start.
        if (frame % kFramesPerAnimation == 0) {
            animations.emplace_back();
            imageEntries.emplace_back();
        }
        entries.push_back({sheetId, FrameName(frame)});
        animations.back().push_back(FrameName(frame));
        const int32_t offset = (frame % 4) * 8;
        imageEntries.back().push_back(FrameRecord{FrameName(frame), 16, 16, {{0, 0, offset, offset, 16, 16}}});
    }
    return Tables{IndexOpt(entries), AnimsOpt(animations), ImagesOpt(imageEntries)};
}

Bytes MakeContainer(int frames)
{
    std::vector<ContainerFile> files;
    for (int sheet = 0; sheet < kSheets; ++sheet) {
        files.push_back({"sheet" + std::to_string(sheet) + ".png", SheetPng(sheet)});
    }
    Tables tables = MakeTables(frames);
    files.push_back({"-INDEX.OPT", tables.index});
    files.push_back({"-ANIMS.OPT", tables.anims});
    files.push_back({"-IMAGES.OPT", tables.images});
    return BuildContainer(files);
}

std::string MakeWorkDir()
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/morvane-bench-XXXXXX";
    // mkdtemp replaces the X's in place, so it needs a writable buffer with its own terminator.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    // An empty string stands for failure; BM_CompleteRun tests for it.
    return mkdtemp(buffer.data()) != nullptr ? buffer.data() : "";
}

// Runs the tool in `dir` on "game.dat", its output discarded; the exit status.
int RunTool(const std::string& dir)
{
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        int null = open("/dev/null", O_RDWR);
        // The directory changes in the child alone, so the benchmark's own stays as it was.
        if (null < 0 || chdir(dir.c_str()) != 0) {
            // _exit skips the exit handlers and stdio buffers inherited from the benchmark
            // process.
            _exit(127);
        }
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        execl(MORVANE_EXE, "MorvaneExtractor", "game.dat", static_cast<char*>(nullptr));
        // Reached only if execl fails; the nonzero status makes the caller report the run as
        // incomplete.
        _exit(127);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
    }
    // -1 marks a run ended by a signal, as exit statuses are 0 to 255.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The container is built once, and each iteration gets a new directory. Only the time around
// RunTool is reported, so preparing, checking and deleting the files stay out of the result.
void BM_CompleteRun(benchmark::State& state)
{
    const int frames = static_cast<int>(state.range(0));
    const Bytes container = MakeContainer(frames);
    for (auto _ : state) {
        const std::string dir = MakeWorkDir();
        if (dir.empty() || !WriteBytesToFile(dir + "/game.dat", container)) {
            state.SkipWithError("cannot prepare the working directory");
            break;
        }
        std::filesystem::copy_file(PNG2PNM_EXE, dir + "/png2pnm.exe");
        const auto start = std::chrono::steady_clock::now();
        const int status = RunTool(dir);
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        // Must be looked up before the directory is removed.
        const bool stored = std::filesystem::exists(dir + "/00000000/00000000.jpg");
        std::filesystem::remove_all(dir);
        if (status != 0 || !stored) {
            state.SkipWithError("the run did not complete");
            break;
        }
    }
    state.counters["frames"] = frames;
    // The inverted rate is time / (frames * iterations): 5 iterations of 1,000 frames taking 2 s
    // in all give 2 / 5,000 = 0.4 ms per frame.
    state.counters["per_frame"] =
        benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsIterationInvariantRate |
                                                            benchmark::Counter::kInvert);
}
// UseManualTime makes the library use the SetIterationTime values. The fixed iteration counts fall
// as the containers grow, which bounds the total running time.
BENCHMARK(BM_CompleteRun)->Arg(1000)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompleteRun)->Arg(10000)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompleteRun)->Arg(100000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// "-INDEX.OPT" and "-ANIMS.OPT" alone: every name printed and resolved.
void BM_IndexTable(benchmark::State& state)
{
    const int frames = static_cast<int>(state.range(0));
    const Tables tables = MakeTables(frames);
    // The names go to /dev/null, as a terminal would only add its own time.
    std::fflush(stdout);
    // Keeps the real standard output so that it can be put back after the loop.
    const int console = dup(1);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    for (auto _ : state) {
        // A new table for each pass, so the size check below counts the names of this pass alone.
        IndexTable table;
        // A true result from ReadIndexTable is treated as failure here. TableBytes gets pointers
        // into `tables`, which therefore has to outlive the loop.
        if (ReadIndexTable(TableBytes{tables.index.data(), tables.index.size()},
                           TableBytes{tables.anims.data(), tables.anims.size()}, &table) ||
            table.size() != static_cast<size_t>(frames)) {
            state.SkipWithError("the table was not read");
            // Leaves only the loop, so standard output is still restored below.
            break;
        }
        benchmark::DoNotOptimize(table.data());
    }
    // Names still buffered must go out while descriptor 1 is /dev/null; after the dup2 they would
    // land in the benchmark's report.
    std::fflush(stdout);
    dup2(console, 1);
    close(console);
    close(null);
    state.counters["per_frame"] =
        benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsIterationInvariantRate |
                                                            benchmark::Counter::kInvert);
}
BENCHMARK(BM_IndexTable)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
