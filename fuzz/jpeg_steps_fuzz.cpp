// JPEG bytes in: the JPEG-to-BMP step of the frame assembly decodes them from
// a file named like a sheet into a BMP file; the result is ignored.  Run with
// -close_fd_mask=2 to keep its messages off the console.
#include <cstdint>
#include <cstdio>
#include <string>

#include "codec/jpeg_codec.h"
#include "extractor/convert/jpeg_steps.h"
#include "platform/file_ptr.h"
#include "support/picture_file.h"

namespace {

constexpr int64_t kStepMaxPixels = int64_t{1} << 28;

// The pixels the step would decode: the picture's size as the step itself
// reads it, or 0 when it cannot read the header.  Pictures above the step's
// limit of 2^28 pixels count 0 too, so that they go through to reach its
// refusal.
int64_t DecodedPixels(const uint8_t* data, size_t size)
{
    FilePtr in(fmemopen(const_cast<uint8_t*>(data), size, "rb"));
    if (!in) {
        return 0;
    }
    JpegDecoder decoder = NewJpegDecoder();
    int width = 0;
    int height = 0;
    if (!ReadJpegHeader(decoder.get(), in.get(), &width, &height)) {
        return 0;
    }
    const int64_t pixels = int64_t{width} * height;
    return pixels <= kStepMaxPixels ? pixels : 0;
}

// The BMP file goes beside the sheet, as in the frame assembly.
void DecodeSheet(const char* jpegPath)
{
    std::string bmpPath = jpegPath;
    bmpPath.replace(bmpPath.size() - 3, 3, "bmp");
    ConvertJpegToBmp(jpegPath, bmpPath.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ReadPictureFile("jpeg-steps-fuzz", "0000001f.jpg", data, size, DecodedPixels(data, size), DecodeSheet);
    return 0;
}
