// PNG bytes in memory as libpng's input.  A read past their end fails as
// "file ends early", as one of a file cut short does.
#pragma once

#include <png.h>

#include <cstddef>

struct PngMemoryInput {
    const unsigned char* data = nullptr;
    size_t size = 0;
    size_t at = 0;  // bytes read so far
};

// libpng's read function (png_set_read_fn) over the PngMemoryInput that is
// its io pointer.
void ReadPngMemory(png_structp png, png_bytep data, size_t length);
