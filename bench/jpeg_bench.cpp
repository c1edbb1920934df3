// The JPEG steps on a 2048 x 2048 picture, file to file, against libjpeg
// encoding and decoding the same picture from memory in the same run.  The
// ratios printed at the end are step time / libjpeg time: what the BMP file
// reading and writing, the row handling and the file system add on top of
// the codec itself.  Both the real-time and the CPU-time ratio are printed:
// on a shared machine the CPU time (this thread's, kernel time for its file
// calls included) is the steadier of the two.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "extractor/convert/jpeg_steps.h"
#include "extractor/raster/bitmap.h"
#include "support/libjpeg_memory.h"

namespace {

constexpr int kSide = 2048;

struct Fixture {
    std::string dir;
    std::string bmpPath;
    std::string jpegPath;
    std::string decodedPath;
    std::vector<unsigned char> rgb;   // the picture, top row first
    std::vector<unsigned char> jpeg;  // its JPEG file
};

Fixture* g_fixture = nullptr;

// Smooth colour fields with some noise, like a sprite sheet's painted parts.
std::vector<unsigned char> Picture()
{
    std::vector<unsigned char> rgb(static_cast<size_t>(kSide) * kSide * 3);
    uint32_t noise = 1;
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            noise = noise * 1103515245u + 12345u;
            const int jitter = static_cast<int>((noise >> 16) % 16);
            unsigned char* p = rgb.data() + (static_cast<size_t>(y) * kSide + x) * 3;
            p[0] = static_cast<unsigned char>((x / 8 + jitter) & 0xff);
            p[1] = static_cast<unsigned char>((y / 8 + jitter) & 0xff);
            p[2] = static_cast<unsigned char>(((x + y) / 16 + jitter) & 0xff);
        }
    }
    return rgb;
}

std::vector<unsigned char> ReadAll(const std::string& path)
{
    std::vector<unsigned char> bytes;
    FILE* in = std::fopen(path.c_str(), "rb");
    if (in == nullptr) {
        return bytes;
    }
    unsigned char buffer[65536];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, in)) > 0) {
        bytes.insert(bytes.end(), buffer, buffer + got);
    }
    std::fclose(in);
    return bytes;
}

bool Prepare(Fixture* fixture)
{
    char pattern[] = "/tmp/morvane-jpeg-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        return false;
    }
    fixture->dir = pattern;
    fixture->bmpPath = fixture->dir + "/sheet.bmp";
    fixture->decodedPath = fixture->dir + "/decoded.bmp";
    fixture->rgb = Picture();
    FBitmap image(kSide, kSide);
    for (size_t i = 0; i < static_cast<size_t>(kSide) * kSide; ++i) {
        image.pixels[i].red = fixture->rgb[i * 3];
        image.pixels[i].green = fixture->rgb[i * 3 + 1];
        image.pixels[i].blue = fixture->rgb[i * 3 + 2];
    }
    if (!image.SaveBmp(fixture->bmpPath.c_str()) ||
        !ConvertBmpToJpeg(fixture->bmpPath.c_str(), &fixture->jpegPath)) {
        return false;
    }
    fixture->jpeg = ReadAll(fixture->jpegPath);
    return !fixture->jpeg.empty();
}

void LibjpegEncodeFromMemory(benchmark::State& state)
{
    const std::vector<unsigned char>& rgb = g_fixture->rgb;
    for (auto _ : state) {
        benchmark::DoNotOptimize(LibjpegEncode(rgb.data(), kSide, kSide).size);
    }
}

void LibjpegDecodeToMemory(benchmark::State& state)
{
    const std::vector<unsigned char>& jpeg = g_fixture->jpeg;
    std::vector<unsigned char> rgb(static_cast<size_t>(kSide) * kSide * 3);
    for (auto _ : state) {
        LibjpegDecode(jpeg.data(), jpeg.size(), &rgb);
        benchmark::DoNotOptimize(rgb.data());
    }
}

void ConvertBmpToJpegStep(benchmark::State& state)
{
    std::string jpegPath;
    for (auto _ : state) {
        if (!ConvertBmpToJpeg(g_fixture->bmpPath.c_str(), &jpegPath)) {
            state.SkipWithError("ConvertBmpToJpeg failed");
            break;
        }
    }
}

void ConvertJpegToBmpStep(benchmark::State& state)
{
    for (auto _ : state) {
        if (!ConvertJpegToBmp(g_fixture->jpegPath.c_str(), g_fixture->decodedPath.c_str())) {
            state.SkipWithError("ConvertJpegToBmp failed");
            break;
        }
    }
}

// Keeps the real and CPU time per iteration of every benchmark for the
// ratios: the median when the runs are repeated, else the one run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    struct Times {
        double real = 0;
        double cpu = 0;
        bool median = false;
    };

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.error_occurred) {
                continue;
            }
            Times& kept = times[run.run_name.function_name];
            const bool isMedian = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (isMedian || (run.run_type == Run::RT_Iteration && !kept.median)) {
                kept = {run.GetAdjustedRealTime(), run.GetAdjustedCPUTime(), isMedian};
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    std::map<std::string, Times> times;
};

}  // namespace

int main(int argc, char** argv)
{
    Fixture fixture;
    g_fixture = &fixture;
    if (!Prepare(&fixture)) {
        std::fprintf(stderr, "cannot prepare the benchmark files\n");
        return 1;
    }
    benchmark::RegisterBenchmark("LibjpegEncodeFromMemory", LibjpegEncodeFromMemory)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ConvertBmpToJpeg", ConvertBmpToJpegStep)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("LibjpegDecodeToMemory", LibjpegDecodeToMemory)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ConvertJpegToBmp", ConvertJpegToBmpStep)->Unit(benchmark::kMillisecond);

    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    auto ratio = [&](const char* step, const char* baseline) {
        const auto s = reporter.times.find(step);
        const auto b = reporter.times.find(baseline);
        if (s != reporter.times.end() && b != reporter.times.end() && b->second.real > 0 &&
            b->second.cpu > 0) {
            std::printf("%s / %s: real time %.3f, CPU time %.3f\n", step, baseline,
                        s->second.real / b->second.real, s->second.cpu / b->second.cpu);
        }
    };
    ratio("ConvertBmpToJpeg", "LibjpegEncodeFromMemory");
    ratio("ConvertJpegToBmp", "LibjpegDecodeToMemory");

    std::error_code ignored;
    std::filesystem::remove_all(fixture.dir, ignored);
    return 0;
}
