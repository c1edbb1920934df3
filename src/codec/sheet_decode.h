// A sheet decoded from its bytes into 8-bit RGBA: with its alpha (a PNG), or
// opaque (a JPEG, which begins FF D8).  The programs that take a container's
// records as they are decode their sheets with it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct Sheet {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<unsigned char> rgba;  // top row first
    std::string error;                // why there are no pixels, when there are none
};

// The memory a decoded sheet holds, for the sheet cache's budget.
inline int64_t PictureBytes(const Sheet& sheet)
{
    return static_cast<int64_t>(sheet.rgba.size());
}

// False with the reason in *error when the bytes cannot be decoded.
bool DecodeSheet(const unsigned char* data, size_t size, Sheet* sheet, std::string* error);
