// PNG files read back with libpng, as the tests check what the programs
// write and what a browser shows.
#pragma once

#include <string>
#include <vector>

#include "writer/container_writer.h"

using Pixels = std::vector<unsigned char>;  // RGBA, top row first

// Decodes a whole PNG file held in memory into 8-bit RGBA, top row first;
// false when libpng refuses it.
bool ReadBackPngRgba(const Bytes& bytes, int* width, int* height, Pixels* rgba);

// The PNG file `path` as 8-bit RGBA; false when libpng cannot read it.
bool ReadPngRgba(const std::string& path, int* width, int* height, Pixels* pixels);

// The same, expecting a picture of width x height (a failed expectation
// otherwise).
Pixels PngPixels(const std::string& path, int width, int height);

// The samples of a PNG file as stored (libpng without transforms), rows
// joined; empty when libpng refuses it.
Bytes StoredPngSamples(const Bytes& png);
