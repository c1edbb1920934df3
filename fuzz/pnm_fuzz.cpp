// The converter-output reader over arbitrary bytes.
#include <cstdio>
#include <string>

#include "extractor/convert/pnm_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    // Large pictures cost time, not coverage: skip sizes above a million pixels.
    std::string text(reinterpret_cast<const char*>(data), size);
    size_t line2 = text.find('\n');
    unsigned width = 0;
    unsigned height = 0;
    if (line2 != std::string::npos && std::sscanf(text.c_str() + line2 + 1, "%u %u", &width, &height) == 2 &&
        static_cast<unsigned long long>(width) * height > (1u << 20)) {
        return 0;
    }
    FILE* file = fmemopen(const_cast<unsigned char*>(data), size, "rb");
    if (file == nullptr) {
        return 0;
    }
    FBitmap image;
    std::string problem;
    ReadPnm(file, &image, &problem);
    std::fclose(file);
    return 0;
}
