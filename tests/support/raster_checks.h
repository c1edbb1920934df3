// Checks shared by the tests of the raster readers.
#pragma once

#include <string>

#include "extractor/raster/bitmap.h"

// Loads the file `path` with `load` (such as &FBitmap::LoadBmp) into an image
// that already holds a picture, expects the load to fail and the image to
// stay as it was, and gives what the reader printed.
std::string RefusedLoadMessage(const std::string& path, bool (FBitmap::*load)(const char*));
