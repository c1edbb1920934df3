// PNG sheets to JPEG: the built MorvaneExtractor run on a container of 40
// sprite sheets of 1024x1024 (each extracted, decoded by png2pnm.exe, read
// back, saved as BMP and encoded as JPEG), against the bare work of the same
// conversion in memory: libpng decoding plus libjpeg encoding at quality 95.
// The container holds no option tables, so each run ends after the
// extraction with "Cannot open -INDEX.OPT file".  The ratio of the two is
// printed at the end.
//
// The whole run is measured too, on the run kit's default input (the same 40
// sheets, 200 extra files, 4,000 frames of 96 x 96), against its codec work
// in memory with each sheet decoded once; that ratio is printed last.

#include <fcntl.h>
#include <png.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "support/libjpeg_memory.h"
#include "writer/container_writer.h"
#include "writer/option_tables.h"
#include "writer/png_writer.h"

extern char** environ;

namespace {

constexpr int kSheetCount = 40;
constexpr int kSheetSide = 1024;
constexpr int kCellSide = 128;
constexpr uint32_t kFirstSheetId = 0x10;

uint32_t Hash(uint32_t a, uint32_t b, uint32_t c)
{
    uint32_t h = a * 0x9e3779b1u ^ b * 0x85ebca77u ^ c * 0xc2b2ae3du;
    h ^= h >> 15;
    h *= 0x2c1b3c6du;
    h ^= h >> 13;
    return h;
}

unsigned char Clamp8(double value)
{
    return static_cast<unsigned char>(value < 0 ? 0 : value > 255 ? 255 : std::lround(value));
}

struct Colour {
    double r = 0;
    double g = 0;
    double b = 0;
    double a = 0;
};

// Lays `over` on `under` where it covers `cover` (0 to 1) of the pixel.
Colour Cover(const Colour& under, const Colour& over, double cover)
{
    return {under.r * (1 - cover) + over.r * cover, under.g * (1 - cover) + over.g * cover,
            under.b * (1 - cover) + over.b * cover, under.a * (1 - cover) + over.a * cover};
}

// One pixel at (u, v) of a cell whose hash is h.
Colour CellPixel(uint32_t h, double u, double v)
{
    const Colour base{60.0 + h % 180, 60.0 + (h >> 8) % 180, 60.0 + (h >> 16) % 180, 1};
    Colour colour;
    if ((h >> 24) % 4 == 0) {  // an opaque tile
        colour = {base.r * (0.4 + 0.6 * u / kCellSide), base.g * (0.4 + 0.6 * v / kCellSide), base.b * 0.7, 1};
    }
    // The ball, lit from the upper left.
    const double radius = 28 + (h >> 4) % 20;
    const double dx = u - 64;
    const double dy = v - 56;
    const double distance = std::sqrt(dx * dx + dy * dy);
    const double ballCover = std::fmin(1.0, std::fmax(0.0, radius - distance + 0.5));
    if (ballCover > 0) {
        const double fromHighlight = std::hypot(dx + radius / 3, dy + radius / 3) / (1.4 * radius);
        const double light = 0.35 + 0.65 * std::fmax(0.0, 1.0 - fromHighlight);
        colour = Cover(colour, {base.r * light, base.g * light, base.b * light, 1}, ballCover);
    }
    // The bar with its ramp.
    if (v >= 104 && v < 118 && u >= 16 && u < 112) {
        const double t = (u - 16) / 96;
        colour = {255 * t, 255 * (1 - t), base.b, 1};
    }
    // The stripe.
    const double stripe = std::fabs(u - v * 0.5 - 20) - 2.0;
    if (stripe < 0.5 && v < 100) {
        colour = Cover(colour, {250, 240, 200, 1}, std::fmin(1.0, 0.5 - stripe));
    }
    return colour;
}

// A sprite sheet as artists make them: 8x8 cells, each holding a shaded ball,
// a bar with a colour ramp and a diagonal stripe on a transparent background;
// every fourth cell is an opaque tile with a gradient.  Edges are smoothed
// over one pixel.
std::vector<unsigned char> DrawSheet(int sheet)
{
    std::vector<unsigned char> rgba(static_cast<size_t>(kSheetSide) * kSheetSide * 4, 0);
    for (int y = 0; y < kSheetSide; ++y) {
        for (int x = 0; x < kSheetSide; ++x) {
            const uint32_t cellX = static_cast<uint32_t>(x / kCellSide);
            const uint32_t cellY = static_cast<uint32_t>(y / kCellSide);
            const uint32_t h = Hash(static_cast<uint32_t>(sheet), cellX, cellY);
            const Colour colour = CellPixel(h, x % kCellSide, y % kCellSide);
            unsigned char* pixel = &rgba[(static_cast<size_t>(y) * kSheetSide + static_cast<size_t>(x)) * 4];
            pixel[0] = Clamp8(colour.r);
            pixel[1] = Clamp8(colour.g);
            pixel[2] = Clamp8(colour.b);
            pixel[3] = Clamp8(colour.a * 255);
        }
    }
    return rgba;
}

// ---------------------------------------------------------------------------
// libpng in memory.  Its errors longjmp: nothing with a destructor lives in
// the functions that call setjmp.

struct MemoryInput {
    const Bytes* bytes = nullptr;
    size_t position = 0;
};

void ReadMemory(png_structp png, png_bytep data, size_t length)
{
    MemoryInput* input = static_cast<MemoryInput*>(png_get_io_ptr(png));
    if (input->bytes->size() - input->position < length) {
        png_error(png, "file ends early");
    }
    std::memcpy(data, input->bytes->data() + input->position, length);
    input->position += length;
}

// Decodes an 8-bit RGBA PNG into `rgba` (width * height * 4 bytes).
bool DecodeRgbaPng(const Bytes* png, unsigned char* rgba)
{
    MemoryInput input{png, 0};
    png_structp reader = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = reader ? png_create_info_struct(reader) : nullptr;
    volatile bool decoded = false;
    if (info != nullptr && setjmp(png_jmpbuf(reader)) == 0) {
        png_set_read_fn(reader, &input, ReadMemory);
        png_read_info(reader, info);
        if (png_get_color_type(reader, info) == PNG_COLOR_TYPE_RGB_ALPHA && png_get_bit_depth(reader, info) == 8 &&
            png_get_image_width(reader, info) == kSheetSide && png_get_image_height(reader, info) == kSheetSide) {
            for (int y = 0; y < kSheetSide; ++y) {
                png_read_row(reader, rgba + static_cast<size_t>(y) * kSheetSide * 4, nullptr);
            }
            png_read_end(reader, nullptr);
            decoded = true;
        }
    }
    png_destroy_read_struct(&reader, &info, nullptr);
    return decoded;
}

// Gives the JPEG data of a width x height RGB picture.
Bytes EncodeJpegPicture(const unsigned char* rgb, int width, int height)
{
    const LibjpegData jpeg = LibjpegEncode(rgb, width, height);
    return Bytes(jpeg.bytes.get(), jpeg.bytes.get() + jpeg.size);
}

size_t EncodeJpeg(const unsigned char* rgb)
{
    return EncodeJpegPicture(rgb, kSheetSide, kSheetSide).size();
}

// 8-bit RGBA composited over black into RGB.
void CompositeOverBlack(const std::vector<unsigned char>& rgba, std::vector<unsigned char>* rgb)
{
    rgb->resize(rgba.size() / 4 * 3);
    for (size_t i = 0, j = 0; i < rgba.size(); i += 4, j += 3) {
        const unsigned alpha = rgba[i + 3];
        (*rgb)[j] = static_cast<unsigned char>((rgba[i] * alpha + 127) / 255);
        (*rgb)[j + 1] = static_cast<unsigned char>((rgba[i + 1] * alpha + 127) / 255);
        (*rgb)[j + 2] = static_cast<unsigned char>((rgba[i + 2] * alpha + 127) / 255);
    }
}

// ---------------------------------------------------------------------------

struct Fixture {
    std::vector<Bytes> pngs;
    std::string workDir;
    std::string error;  // why the runs cannot be measured
};

Fixture& Sheets()
{
    static Fixture fixture = [] {
        Fixture made;
        std::vector<ContainerFile> files;
        for (int sheet = 0; sheet < kSheetCount; ++sheet) {
            PngLayout layout;
            layout.width = kSheetSide;
            layout.height = kSheetSide;
            layout.rows = DrawSheet(sheet);
            Bytes png = PngFromLayout(layout);
            if (png.empty()) {
                made.error = "cannot encode the sheets";
                return made;
            }
            char name[32];
            std::snprintf(name, sizeof name, "sheet%02d.png", sheet);
            files.push_back({name, png});
            made.pngs.push_back(std::move(png));
        }
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/morvane-bench-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) {
            made.error = "cannot create a temporary directory";
            return made;
        }
        made.workDir = pattern;
        std::error_code copyError;
        std::filesystem::copy_file(PNG2PNM_EXE, made.workDir + "/png2pnm.exe", copyError);
        if (copyError || !WriteBytesToFile(made.workDir + "/sheets.dat", BuildContainer(files, kFirstSheetId))) {
            made.error = "cannot prepare " + made.workDir;
        }
        return made;
    }();
    return fixture;
}

// Runs `program` with `args` in `workDir`; standard output and standard
// error go to the given files.  Gives the exit status, or -1.
int RunProgram(const std::string& workDir, const char* program, std::vector<std::string> args,
               const char* output = "/dev/null", const char* errors = "/dev/null")
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, workDir.c_str());
    posix_spawn_file_actions_addopen(&actions, 1, output, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errors, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> argv;
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        return -1;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Processor time used by the child processes waited for so far (and by their
// own waited-for children, the converter runs): steadier than the wall clock
// on a busy machine.
double ChildrenCpuMilliseconds()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

std::string ReadText(const std::string& path)
{
    std::string text;
    if (FILE* file = std::fopen(path.c_str(), "rb")) {
        char chunk[4096];
        size_t got = 0;
        while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
            text.append(chunk, got);
        }
        std::fclose(file);
    }
    return text;
}

// ---------------------------------------------------------------------------
// The whole run on the default input of the run kit: the 40 sheets, 200
// extra files of 64 KiB and 4,000 frames of 96 x 96 in 200 animations of 20,
// three pieces each, frames grouped by sheet (100 per sheet).

constexpr int kFrames = 4000;
constexpr int kFramesPerAnimation = 20;
constexpr int kFrameSide = 96;
constexpr int kFramesPerSheet = kFrames / kSheetCount;
constexpr int kExtraFiles = 200;
constexpr size_t kExtraSize = 64 * 1024;

FrameRecord WholeRunFrame(int frame, std::string name)
{
    const int cell = frame % kFramesPerSheet;
    const int x = (cell % 10) * kFrameSide + 32;
    const int y = (cell / 10) * kFrameSide;
    FrameRecord record{std::move(name), kFrameSide, kFrameSide, {}};
    for (int band = 0; band < 3; ++band) {
        record.pieces.push_back({0, 32 * band, x + band, y + 32 * band, kFrameSide, 32});
    }
    return record;
}

struct WholeRunInput {
    std::string container;  // path of the container
    std::vector<FrameRecord> frames;
    std::string error;
};

WholeRunInput& WholeRun()
{
    static WholeRunInput input = [] {
        WholeRunInput made;
        Fixture& sheets = Sheets();
        if (!sheets.error.empty()) {
            made.error = sheets.error;
            return made;
        }
        std::vector<ContainerFile> files;
        for (int sheet = 0; sheet < kSheetCount; ++sheet) {
            char name[32];
            std::snprintf(name, sizeof name, "sheet%02d.png", sheet);
            files.push_back({name, sheets.pngs[static_cast<size_t>(sheet)]});
        }
        uint32_t seed = 12345;
        for (int extra = 0; extra < kExtraFiles; ++extra) {
            Bytes data(kExtraSize);
            for (unsigned char& byte : data) {
                seed = seed * 1664525u + 1013904223u;
                byte = static_cast<unsigned char>(seed >> 24);
            }
            char name[32];
            std::snprintf(name, sizeof name, "extra%03d.bin", extra);
            files.push_back({name, std::move(data)});
        }
        std::vector<IndexOptEntry> index;
        std::vector<std::vector<std::string>> animations(kFrames / kFramesPerAnimation);
        std::vector<std::vector<FrameRecord>> imageEntries(animations.size());
        for (int frame = 0; frame < kFrames; ++frame) {
            char name[32];
            std::snprintf(name, sizeof name, "a%03d_%02d", frame / kFramesPerAnimation, frame % kFramesPerAnimation);
            index.push_back({kFirstSheetId + static_cast<uint32_t>(frame / kFramesPerSheet), name});
            animations[static_cast<size_t>(frame / kFramesPerAnimation)].push_back(name);
            made.frames.push_back(WholeRunFrame(frame, name));
            imageEntries[static_cast<size_t>(frame / kFramesPerAnimation)].push_back(made.frames.back());
        }
        files.push_back({"-INDEX.OPT", IndexOpt(index)});
        files.push_back({"-ANIMS.OPT", AnimsOpt(animations)});
        files.push_back({"-IMAGES.OPT", ImagesOpt(imageEntries)});
        made.container = sheets.workDir + "/whole.dat";
        if (!WriteBytesToFile(made.container, BuildContainer(files, kFirstSheetId))) {
            made.error = "cannot write " + made.container;
        }
        return made;
    }();
    return input;
}

// The processor time that the child processes of the benchmark used, per
// iteration.
void CountChildCpu(benchmark::State& state, double milliseconds)
{
    state.counters["child_cpu_ms"] = milliseconds / static_cast<double>(state.iterations());
}

// One sheet's pixels as the converter makes them: decoded, then laid over
// black.
struct SheetPixels {
    std::vector<unsigned char> rgba = std::vector<unsigned char>(static_cast<size_t>(kSheetSide) * kSheetSide * 4);
    std::vector<unsigned char> rgb = std::vector<unsigned char>(static_cast<size_t>(kSheetSide) * kSheetSide * 3);
};

bool DecodeOverBlack(const Bytes& png, SheetPixels* pixels)
{
    if (!DecodeRgbaPng(&png, pixels->rgba.data())) {
        return false;
    }
    CompositeOverBlack(pixels->rgba, &pixels->rgb);
    return true;
}

// The built tool on the default input, each run in a fresh directory.
void BM_WholeRun(benchmark::State& state, const WholeRunInput& input)
{
    const std::string dir = Sheets().workDir + "/whole";
    double cpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
        std::filesystem::create_directory(dir, ignored);
        std::filesystem::copy_file(PNG2PNM_EXE, dir + "/png2pnm.exe", ignored);
        const double cpuBefore = ChildrenCpuMilliseconds();
        state.ResumeTiming();
        const int status = RunProgram(dir, MORVANE_EXE, {"MorvaneExtractor", input.container});
        state.PauseTiming();
        cpu += ChildrenCpuMilliseconds() - cpuBefore;
        if (status != 0 || !std::filesystem::exists(dir + "/000000c7/00000013.jpg")) {
            state.SkipWithError("the tool did not complete the run");
            return;
        }
        state.ResumeTiming();
    }
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    CountChildCpu(state, cpu);
    state.counters["frames"] = kFrames;
}

// The codec work of that run in memory, each sheet decoded once: PNG
// decoding, alpha over black and JPEG encoding of every sheet, one JPEG
// decoding of each sheet, every frame cut and encoded.
void BM_WholeRunInMemory(benchmark::State& state, const WholeRunInput& input)
{
    const Fixture& fixture = Sheets();
    SheetPixels pixels;
    std::vector<unsigned char> sheet;
    std::vector<unsigned char> frame(static_cast<size_t>(kFrameSide) * kFrameSide * 3);
    size_t jpegBytes = 0;
    for (auto _ : state) {
        for (int s = 0; s < kSheetCount; ++s) {
            if (!DecodeOverBlack(fixture.pngs[static_cast<size_t>(s)], &pixels)) {
                state.SkipWithError("cannot decode a sheet");
                return;
            }
            const Bytes sheetJpeg = EncodeJpegPicture(pixels.rgb.data(), kSheetSide, kSheetSide);
            LibjpegDecode(sheetJpeg.data(), sheetJpeg.size(), &sheet);
            for (int f = s * kFramesPerSheet; f < (s + 1) * kFramesPerSheet; ++f) {
                std::fill(frame.begin(), frame.end(), 0);
                for (const PieceRecord& piece : input.frames[static_cast<size_t>(f)].pieces) {
                    for (int row = 0; row < piece.height; ++row) {
                        std::memcpy(frame.data() + (static_cast<size_t>(piece.destY + row) * kFrameSide + piece.destX) * 3,
                                    sheet.data() +
                                        (static_cast<size_t>(piece.sourceY + row) * kSheetSide + piece.sourceX) * 3,
                                    static_cast<size_t>(piece.width) * 3);
                    }
                }
                jpegBytes += EncodeJpegPicture(frame.data(), kFrameSide, kFrameSide).size();
            }
        }
    }
    benchmark::DoNotOptimize(jpegBytes);
    state.counters["frames"] = kFrames;
}

// The whole tool on the container: extraction, 40 converter runs, 40 BMP and
// JPEG steps.
void BM_ExtractorConvertsSheets(benchmark::State& state, const Fixture& fixture)
{
    // One checked run first: the tool must really convert the sheets, and
    // end where the option tables would be read.
    const std::string outLog = fixture.workDir + "/out.log";
    const std::string errLog = fixture.workDir + "/err.log";
    RunProgram(fixture.workDir, MORVANE_EXE, {"MorvaneExtractor", "sheets.dat"}, outLog.c_str(), errLog.c_str());
    const std::string output = ReadText(outLog);
    const std::string errors = ReadText(errLog);
    std::remove(outLog.c_str());
    std::remove(errLog.c_str());
    size_t conversions = 0;
    for (size_t at = output.find("converting...done"); at != std::string::npos;
         at = output.find("converting...done", at + 1)) {
        ++conversions;
    }
    int jpegs = 0;
    for (int sheet = 0; sheet < kSheetCount; ++sheet) {
        char name[32];
        std::snprintf(name, sizeof name, "/%08x.jpg", kFirstSheetId + static_cast<uint32_t>(sheet));
        jpegs += std::filesystem::exists(fixture.workDir + name) ? 1 : 0;
    }
    if (conversions != kSheetCount || jpegs != kSheetCount || errors != "Cannot open -INDEX.OPT file\n") {
        state.SkipWithError(("the tool did not convert the sheets; its output:\n" + output + errors).c_str());
        return;
    }
    const double cpuBefore = ChildrenCpuMilliseconds();
    for (auto _ : state) {
        RunProgram(fixture.workDir, MORVANE_EXE, {"MorvaneExtractor", "sheets.dat"});
    }
    CountChildCpu(state, ChildrenCpuMilliseconds() - cpuBefore);
    state.counters["sheets"] = kSheetCount;
}

// png2pnm.exe alone on the same 40 sheets, one process per sheet as the tool
// starts it: the converter's share of the tool's run.  As the tool does, the
// output of the sheet before is removed first: a new file renamed over an
// old one is written out to disk at once by some file systems (ext4), which
// the tool's runs never ask for.
void BM_ConverterAlone(benchmark::State& state, const Fixture& fixture)
{
    const std::string dir = fixture.workDir + "/converter";
    std::error_code ignored;
    std::filesystem::create_directory(dir, ignored);
    std::vector<std::string> names;
    for (size_t sheet = 0; sheet < fixture.pngs.size(); ++sheet) {
        names.push_back("sheet" + std::to_string(sheet) + ".png");
        if (!WriteBytesToFile(dir + "/" + names.back(), fixture.pngs[sheet])) {
            state.SkipWithError("cannot write the sheets");
            return;
        }
    }
    const std::string output = dir + "/$$tmp$$.$$$";
    const double cpuBefore = ChildrenCpuMilliseconds();
    for (auto _ : state) {
        for (const std::string& name : names) {
            std::filesystem::remove(output, ignored);
            if (RunProgram(dir, PNG2PNM_EXE, {"png2pnm.exe", name, "$$tmp$$.$$$"}) != 0) {
                state.SkipWithError("png2pnm.exe failed");
                return;
            }
        }
    }
    CountChildCpu(state, ChildrenCpuMilliseconds() - cpuBefore);
    state.counters["sheets"] = kSheetCount;
}

// The same conversion done directly in memory: PNG decoding, alpha over
// black, JPEG encoding.
void BM_LibpngAndLibjpegInMemory(benchmark::State& state, const Fixture& fixture)
{
    SheetPixels pixels;
    size_t jpegBytes = 0;
    for (auto _ : state) {
        for (const Bytes& png : fixture.pngs) {
            if (!DecodeOverBlack(png, &pixels)) {
                state.SkipWithError("cannot decode a sheet");
                return;
            }
            jpegBytes += EncodeJpeg(pixels.rgb.data());
        }
    }
    benchmark::DoNotOptimize(jpegBytes);
    state.counters["sheets"] = kSheetCount;
}

// What the converter does for each sheet, done in this process: libpng
// decoding in memory, alpha over black, and the PNM file written at once.
void BM_LibpngDecodeAndOneWrite(benchmark::State& state, const Fixture& fixture)
{
    const std::string output = fixture.workDir + "/decoded.pnm";
    char header[64];
    const int headerLength = std::snprintf(header, sizeof header, "P6\n%d %d\n255\n", kSheetSide, kSheetSide);
    SheetPixels pixels;
    std::error_code ignored;
    for (auto _ : state) {
        for (const Bytes& png : fixture.pngs) {
            if (!DecodeOverBlack(png, &pixels)) {
                state.SkipWithError("cannot decode a sheet");
                return;
            }
            const std::vector<unsigned char>& rgb = pixels.rgb;
            std::filesystem::remove(output, ignored);
            FILE* file = std::fopen(output.c_str(), "wb");
            const bool written = file != nullptr &&
                                 std::fwrite(header, 1, static_cast<size_t>(headerLength), file) ==
                                     static_cast<size_t>(headerLength) &&
                                 std::fwrite(rgb.data(), 1, rgb.size(), file) == rgb.size();
            if (file == nullptr || std::fclose(file) != 0 || !written) {
                state.SkipWithError("cannot write the picture");
                return;
            }
        }
    }
    std::filesystem::remove(output, ignored);
    state.counters["sheets"] = kSheetCount;
}

// Registers the benchmark `body`, timed over `iterations` iterations, on the
// input that `make` gives when it first runs; a benchmark whose input could
// not be made is skipped with the reason.
template <typename Input>
void Register(const char* name, Input& (*make)(), void (*body)(benchmark::State&, const Input&), int iterations)
{
    benchmark::RegisterBenchmark(name,
                                 [make, body](benchmark::State& state) {
                                     const Input& input = make();
                                     if (!input.error.empty()) {
                                         state.SkipWithError(input.error.c_str());
                                         return;
                                     }
                                     body(state, input);
                                 })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(iterations);
}

// In the order they run.
void RegisterBenchmarks()
{
    Register("BM_ExtractorConvertsSheets", Sheets, BM_ExtractorConvertsSheets, 5);
    Register("BM_ConverterAlone", Sheets, BM_ConverterAlone, 5);
    Register("BM_LibpngAndLibjpegInMemory", Sheets, BM_LibpngAndLibjpegInMemory, 5);
    Register("BM_LibpngDecodeAndOneWrite", Sheets, BM_LibpngDecodeAndOneWrite, 5);
    Register("BM_WholeRun", WholeRun, BM_WholeRun, 3);
    Register("BM_WholeRunInMemory", WholeRun, BM_WholeRunInMemory, 3);
}

// Prints the runs as usual and keeps their times for the ratios: wall-clock
// time, and processor time (of the child processes for the two benchmarks
// that start programs).
struct RunTimes {
    double real = 0;
    double cpu = 0;
};

class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.error_occurred) {
                continue;
            }
            RunTimes times{run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()};
            const auto children = run.counters.find("child_cpu_ms");
            if (children != run.counters.end()) {
                times.cpu = children->second.value;
            }
            const std::string name = run.benchmark_name();
            times_[name.substr(0, name.find('/'))] = times;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    const std::map<std::string, RunTimes>& times() const { return times_; }

private:
    std::map<std::string, RunTimes> times_;
};

// The ratios printed after the runs: each row is a benchmark's times divided
// by the baseline's.  A table is left out when its baseline did not run (or
// took no time) or none of its rows ran.
struct RatioRow {
    const char* benchmark;
    const char* label;
};

struct RatioTable {
    const char* heading;
    const char* baseline;
    std::vector<RatioRow> rows;
};

void PrintRatios(const std::map<std::string, RunTimes>& times, const RatioTable& table)
{
    const auto baseline = times.find(table.baseline);
    if (baseline == times.end() || baseline->second.real <= 0 || baseline->second.cpu <= 0) {
        return;
    }
    bool headed = false;
    for (const RatioRow& row : table.rows) {
        const auto found = times.find(row.benchmark);
        if (found == times.end()) {
            continue;
        }
        if (!headed) {
            std::printf("\n%s (wall clock, processor time):\n", table.heading);
            headed = true;
        }
        std::printf("  %-30s %5.2f  %5.2f\n", row.label, found->second.real / baseline->second.real,
                    found->second.cpu / baseline->second.cpu);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    RegisterBenchmarks();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const RatioTable tables[] = {
        {"As a ratio to libpng decoding + libjpeg encoding the same sheets in memory",
         "BM_LibpngAndLibjpegInMemory",
         {{"BM_ExtractorConvertsSheets", "MorvaneExtractor run"},
          {"BM_ConverterAlone", "png2pnm.exe alone (40 starts)"}}},
        {"png2pnm.exe (40 starts) as a ratio to libpng decoding in memory plus one write of each PNM file",
         "BM_LibpngDecodeAndOneWrite",
         {{"BM_ConverterAlone", "png2pnm.exe alone"}}},
        {"The whole run (4,000 frames) as a ratio to its codec work in memory, each sheet decoded once",
         "BM_WholeRunInMemory",
         {{"BM_WholeRun", "MorvaneExtractor run"}}},
    };
    for (const RatioTable& table : tables) {
        PrintRatios(reporter.times(), table);
    }
    if (!Sheets().workDir.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(Sheets().workDir, ignored);
    }
    benchmark::Shutdown();
    return 0;
}
