// Targa bytes in: FBitmap::LoadTga reads them as a file; result ignored.
// Run with -close_fd_mask=1 to keep the reader's messages off the console.
#include <cstdint>

#include "common/le.h"
#include "extractor/raster/bitmap.h"
#include "support/picture_file.h"

namespace {

void ReadTga(const char* path)
{
    FBitmap image;
    image.LoadTga(path);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The width and the height of the header.
    const int64_t pixels = size < 16 ? 0 : int64_t{ReadLe16(data + 12)} * ReadLe16(data + 14);
    ReadPictureFile("tga-fuzz", "input.tga", data, size, pixels, ReadTga);
    return 0;
}
