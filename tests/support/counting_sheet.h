// A small 8-bit RGBA sheet whose every pixel differs in colour, so that a
// frame cut from the wrong place or a pixel put back wrongly shows.
#pragma once

#include "writer/png_writer.h"

// (x, y) is (16x + 1, 16y + 1, x + y, alpha(x)).
PngLayout CountingSheet(int width, int height, unsigned char (*alpha)(int x));
