// PNG files read back with libpng, for the tests of the programs that write
// them.
#pragma once

#include <string>
#include <vector>

using Pixels = std::vector<unsigned char>;  // RGBA, top row first

// The PNG file `path` as 8-bit RGBA; false when libpng cannot read it.
bool ReadPngRgba(const std::string& path, int* width, int* height, Pixels* pixels);

// The same, expecting a picture of width x height (a failed expectation
// otherwise).
Pixels PngPixels(const std::string& path, int width, int height);
