// A decoded picture as every reader of src/codec gives it whole: 8-bit RGBA.
#pragma once

#include <cstdint>
#include <vector>

struct RgbaPicture {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<unsigned char> rgba;  // width x height pixels of red, green, blue, alpha; top row first
};
