#include "extractor/convert/png_convert.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "extractor/convert/jpeg_steps.h"
#include "extractor/convert/pnm_reader.h"
#include "extractor/extract/converter_names.h"
#include "extractor/extract/extract.h"
#include "extractor/raster/bitmap.h"
#include "extractor/raster/bmp.h"
#include "platform/file_ptr.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/worker_pool.h"

namespace {

constexpr const char* kConverterPath = "./png2pnm.exe";
constexpr const char* kConverterName = "png2pnm.exe";
constexpr const char* kTemporaryName = kConverterOutputName;

// One line on stderr naming the converter and why it did not convert `name`:
// it could not be started, or it ended by a signal or with a status other
// than 0.  The conversion goes on as before; without output it fails on the
// temporary file.
void ReportConverterFailure(const ProgramOutcome& outcome, const char* name)
{
    switch (outcome.end) {
    case ProgramEnd::kNotStarted:
        std::fprintf(stderr, "Cannot start %s: %s (copy %s from %s into the working directory)\n", kConverterPath,
                     outcome.reason.c_str(), kConverterName, ConverterHome().c_str());
        break;
    case ProgramEnd::kKilled:
        std::fprintf(stderr, "%s ended by signal %d (%s) on %s\n", kConverterPath, outcome.code,
                     outcome.reason.c_str(), name);
        break;
    case ProgramEnd::kExited:
        if (outcome.code != 0) {
            std::fprintf(stderr, "%s ended with status %d on %s\n", kConverterPath, outcome.code, name);
        }
        break;
    }
}

// Starts the converter on the PNG file `next` into a fresh file of its own.
// Nothing starts where the temporary file is the container: that
// conversion fails at its turn.
void StartConversionAhead(ConversionAhead* ahead, const char* next)
{
    DropConversionAhead(ahead);
    ConversionAhead started;
    started.pngPath = NativePath(next);
    started.output = std::string(kConverterOutputStem) + "XXXXXX";
    if (IsProtectedFile(kTemporaryName) || !CreateEmptyTemporaryFile(&started.output)) {
        return;
    }
    // The name is taken, and the converter finds no file under it, as at its
    // turn: one that writes nothing leaves none, and is run again then.
    RemoveFile(started.output.c_str());
    started.program = StartQuietProgram(kConverterPath, {kConverterName, started.pngPath, started.output});
    if (started.program.state == nullptr) {
        RemoveFile(started.output.c_str());
        return;
    }
    *ahead = std::move(started);
}

// True when the conversion started ahead converts `pngPath`.
bool IsConvertingAhead(const ConversionAhead* ahead, const std::string& pngPath)
{
    return ahead != nullptr && ahead->program.state != nullptr && ahead->pngPath == pngPath;
}

// Moves the picture of the conversion started ahead on `pngPath` to the
// temporary file, when that conversion went cleanly; false otherwise, with
// the conversion's file removed.
bool TakeConversionAhead(ConversionAhead* ahead, const std::string& pngPath)
{
    if (!IsConvertingAhead(ahead, pngPath)) {
        DropConversionAhead(ahead);
        return false;
    }
    bool printed = false;
    const ProgramOutcome outcome = WaitForQuietProgram(std::move(ahead->program), &printed);
    const std::string output = std::move(ahead->output);
    *ahead = ConversionAhead{};
    if (outcome.Succeeded() && !printed && MoveFileNoReplace(output.c_str(), kTemporaryName)) {
        return true;
    }
    RemoveFile(output.c_str());
    return false;
}

// Has the converter's picture of `name` at the temporary file, from the
// conversion started ahead or from the converter run now, and prints "done";
// then starts the conversion of the next PNG file ahead.
void RunConverter(const char* name, const std::string& pngPath, const PngConvertOptions& options,
                  const NextPngAhead& writeNext)
{
    // While this file's converter runs ahead, the next files are written.
    const bool aheadRuns = writeNext && IsConvertingAhead(options.ahead, pngPath);
    const char* next = aheadRuns ? writeNext.write() : nullptr;
    if (TakeConversionAhead(options.ahead, pngPath)) {
        // The same lines go out at the same point as when the converter
        // starts here.
        std::fflush(nullptr);
    } else {
        // The converter at its turn sees the files of its turn only.
        if (next != nullptr) {
            writeNext.takeBack();
            next = nullptr;
        }
        const ProgramOutcome outcome = RunProgramAndWait(kConverterPath, {kConverterName, pngPath, kTemporaryName});
        if (!outcome.Succeeded()) {
            ReportConverterFailure(outcome, name);
        }
    }
    std::printf("done\n");
    if (writeNext && options.ahead != nullptr) {
        if (next == nullptr && !aheadRuns) {
            next = writeNext.write();
        }
        if (next != nullptr) {
            StartConversionAhead(options.ahead, next);
        }
    }
}

RunEnd PnmUnreadable(const char* name, const std::string& problem)
{
    std::fprintf(stderr, "Cannot read %s converted from %s: %s\n", kTemporaryName, name, problem.c_str());
    return RunEndsWith(kFailedRun);
}

// The sheet's bitmap bmpName and its JPEG file, from the converter's output.
RunEnd WriteSheet(const char* name, const char* bmpName, FilePtr pnm, const PngConvertOptions& options)
{
    int32_t width = 0;
    int32_t height = 0;
    std::string problem;
    if (!ReadPnmHeader(pnm.get(), &width, &height, &problem)) {
        return PnmUnreadable(name, problem);
    }
    std::string jpegName;
    bool converted = false;
    // The picture's samples serve as they are read: the bitmap and the JPEG
    // data are the ones its FBitmap would give.  A picture that cannot be
    // held so goes through the FBitmap, which says why it cannot be held.
    std::unique_ptr<unsigned char[]> samples;
    if (FitsPixelLimit(width, height)) {
        samples = TryAllocateForOverwrite<unsigned char>(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    }
    if (samples != nullptr) {
        ReadPnmSamples(pnm.get(), samples.get(), static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
        pnm.reset();
        const unsigned char* rgb = samples.get();
        // The sheet's JPEG data is encoded on the worker while its bitmap is
        // written.
        WorkerJob<PreparedJpeg> encoding =
            RunOnWorker(options.worker, [rgb, width, height] { return EncodeJpegRgbRows(rgb, width, height); });
        const bool saved = SaveRgbRowsAsBmp(rgb, width, height, bmpName);
        PreparedJpeg prepared = TakeJobResult(&encoding);
        samples.reset();
        // A bitmap that was not written may be an older file of that name.
        converted = ConvertBmpToJpeg(bmpName, &jpegName, {saved ? &prepared : nullptr, saved});
    } else {
        FBitmap image;
        if (!ReadPnmPixels(pnm.get(), width, height, &image, &problem)) {
            return PnmUnreadable(name, problem);
        }
        pnm.reset();
        image.Save(bmpName);
        converted = ConvertBmpToJpeg(bmpName, &jpegName);
    }
    return converted ? RunGoesOn() : RunEndsWith(kFailedRun);
}

}  // namespace

std::string ConverterHome()
{
    const std::string self = RunningProgramDirectory();
    if (self.empty()) {
        return MORVANE_CONVERTER_INSTALL_DIR;
    }
    // A build directory, or an unpacked archive, keeps the converter beside
    // the tool; an installed tool finds it at the same place relative to its
    // own directory wherever the installation was moved.
    std::error_code ignored;
    const std::filesystem::path selfPath(self);
    if (std::filesystem::is_regular_file(selfPath / kConverterName, ignored)) {
        return self;
    }
    return (selfPath / MORVANE_CONVERTER_FROM_BINDIR).lexically_normal().string();
}

void DropConversionAhead(ConversionAhead* ahead)
{
    if (ahead == nullptr || ahead->program.state == nullptr) {
        return;
    }
    bool printed = false;
    WaitForQuietProgram(std::move(ahead->program), &printed);
    RemoveFile(ahead->output.c_str());
    *ahead = ConversionAhead{};
}

RunEnd ConvertPngFile(const char* name, uint32_t id, const PngConvertOptions& options, const NextPngAhead& writeNext)
{
    const std::string pngPath = NativePath(name);
    std::printf("%s converting...", name);
    // The converter is a program of its own, out of the guard's reach: when
    // its output file is the container, it is not started, and the
    // conversion ends as if it had written nothing.
    if (IsProtectedFile(kTemporaryName)) {
        std::printf("done\n");
        std::fprintf(stderr, "Cannot open file %s: it is the container file\n", kTemporaryName);
        return RunEndsWith(kFailedRun);
    }
    // A picture left by an earlier conversion must never be taken for this
    // one: without fresh output the open below fails.
    RemoveFile(kTemporaryName);
    RunConverter(name, pngPath, options, writeNext);

    StreamBuffer pnmBuffer = MakeStreamBuffer(size_t{1} << 18);
    FilePtr pnm(std::fopen(kTemporaryName, "rb"));
    if (!pnm) {
        std::fprintf(stderr, "Cannot open file %s\n", kTemporaryName);
        return RunEndsWith(kFailedRun);
    }
    // The converter's output is read through a large buffer.
    UseStreamBuffer(pnm.get(), &pnmBuffer);

    char bmpName[16];
    std::snprintf(bmpName, sizeof bmpName, "%08x.bmp", id);
    if (RunEnd end = WriteSheet(name, bmpName, std::move(pnm), options)) {
        return end;
    }
    RemoveFile(bmpName);
    RemoveFile(pngPath.c_str());
    return RunGoesOn();
}
