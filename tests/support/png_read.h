// PNG files read back with libpng, as the tests check what the programs
// write and what a browser shows.
#pragma once

#include <vector>

#include "writer/container_writer.h"

// Decodes a whole PNG file into 8-bit RGBA, top row first; false when libpng
// refuses it.
bool ReadBackPngRgba(const Bytes& bytes, int* width, int* height, std::vector<unsigned char>* rgba);
