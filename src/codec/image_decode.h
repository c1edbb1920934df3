// One reader shape for every format the programs decode whole: the file's
// bytes in, an 8-bit RGBA picture out, within the pixel limits
// (pixel_limits.h).  Each gives false with a short reason in *error (no
// printing) and leaves the picture empty on failure.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "codec/rgba_picture.h"

// Any PNG (png_decode.h: the fast decode where it qualifies, libpng's
// otherwise).
bool DecodePng(std::span<const uint8_t> bytes, RgbaPicture* out, std::string* error);
// Any JPEG libjpeg reads, opaque.
bool DecodeJpeg(std::span<const uint8_t> bytes, RgbaPicture* out, std::string* error);
// A JPEG where the bytes begin FF D8, a PNG otherwise.
bool DecodeImage(std::span<const uint8_t> bytes, RgbaPicture* out, std::string* error);
