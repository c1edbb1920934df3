/*
 * Turns one PNG file into a JPEG sheet by way of the external converter, a temporary PNM file and
 * a bitmap. Control runs straight through these stages, and a failure to open, read or encode ends
 * the run with kFailedRun. Whether the conversion worked shows in the temporary file: it must open
 * and parse.
 */
#include "convert/png_convert.h"

#include <cstdio>
#include <memory>
#include <string>

#include "convert/jpeg_steps.h"
#include "convert/pnm_reader.h"
#include "platform/file_ptr.h"
#include "platform/files.h"
#include "platform/process.h"
#include "raster/bitmap.h"

namespace {

constexpr const char* kConverterPath = "./png2pnm.exe";
constexpr const char* kConverterName = "png2pnm.exe";
constexpr const char* kTemporaryName = "$$tmp$$.$$$";

}  // namespace

RunEnd ConvertPngFile(const char* name, uint32_t id)
{
    const std::string pngPath = NativePath(name);
    std::printf("%s converting...", name);
    // A picture left by an earlier conversion must never be taken for this
    // one: without fresh output the open below fails.
    RemoveFile(kTemporaryName);
    RunProgramAndWait(kConverterPath, {kConverterName, pngPath, kTemporaryName});
    std::printf("done\n");

    FilePtr pnm(std::fopen(kTemporaryName, "rb"));
    if (!pnm) {
        std::fprintf(stderr, "Cannot open file %s\n", kTemporaryName);
        return RunEndsWith(kFailedRun);
    }
    // The converter's output is read through a large buffer.
    std::setvbuf(pnm.get(), nullptr, _IOFBF, size_t{1} << 16);

    char bmpName[16];
    // ID 0x1a2b gives "00001a2b.bmp": twelve characters and the terminator, which fit the 16
    // bytes.
    std::snprintf(bmpName, sizeof bmpName, "%08x.bmp", id);
    {
        FBitmap image;
        std::string problem;
        if (!ReadPnm(pnm.get(), &image, &problem)) {
            std::fprintf(stderr, "Cannot read %s converted from %s: %s\n", kTemporaryName, name, problem.c_str());
            return RunEndsWith(kFailedRun);
        }
        image.Save(bmpName);
    }
    pnm.reset();

    std::string jpegName;
    if (!ConvertBmpToJpeg(bmpName, &jpegName)) {
        return RunEndsWith(kFailedRun);
    }
    // Both inputs go only once the JPEG step has succeeded, so a failed run leaves the PNG file on
    // disk.
    RemoveFile(bmpName);
    RemoveFile(pngPath.c_str());
    return RunGoesOn();
}
