/*
 * Serves libpng's reads from memory, whole or not at all.
 */
#include "codec/png_memory_input.h"

#include <cstring>

void ReadPngMemory(png_structp png, png_bytep data, size_t length)
{
    PngMemoryInput* input = static_cast<PngMemoryInput*>(png_get_io_ptr(png));
    // `at` never passes `size`, so the subtraction cannot wrap.
    if (input->size - input->at < length) {
        png_error(png, "file ends early");
    }
    std::memcpy(data, input->data + input->at, length);
    input->at += length;
}
