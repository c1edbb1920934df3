// BMP bytes in: FBitmap::LoadBmp and the BMP-to-JPEG step read them as a
// file; results ignored.  Run with -close_fd_mask=3 to keep the readers'
// messages off the console (sanitizer reports still show).
#include <cstdint>
#include <string>

#include "common/le.h"
#include "extractor/convert/jpeg_steps.h"
#include "extractor/raster/bitmap.h"
#include "support/picture_file.h"

namespace {

void ReadBmp(const char* path)
{
    FBitmap image;
    image.LoadBmp(path);
    std::string jpegPath;
    ConvertBmpToJpeg(path, &jpegPath);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The width and the height of the information header.
    const int64_t pixels = size < 26 ? 0 : int64_t{ReadLe32Signed(data + 18)} * ReadLe32Signed(data + 22);
    ReadPictureFile("bmp-fuzz", "input.bmp", data, size, pixels, ReadBmp);
    return 0;
}
