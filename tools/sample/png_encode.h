// Encodes a Canvas as a PNG file in memory with libpng.
#pragma once

#include "canvas.h"
#include "writer/container_writer.h"

enum class PngLayout {
    Rgb,      // 8-bit RGB; the canvas's alpha is dropped
    Rgba,     // 8-bit RGBA
    Palette,  // 8-bit palette built from the canvas's colours, tRNS for their alphas
};

// False when libpng fails, or when a palette would need more than 256 colours.
bool EncodePng(const Canvas& canvas, PngLayout layout, Bytes* png);
