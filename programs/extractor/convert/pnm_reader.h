// Reading the converter's output: a binary PNM picture (P6, one byte per
// sample) into an FBitmap.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "extractor/raster/bitmap.h"

// Reads the three header lines and the pixels of `file` into *image (which
// is replaced).  Pixel bytes missing at the end of the file count as 255.  A
// header that ends early, a line 2 that is longer than 255 characters or does
// not hold a width and a height, or a side of 0 or above kMaxImageSide is
// refused: *problem says why and the result is false.
bool ReadPnm(FILE* file, FBitmap* image, std::string* problem);

// ReadPnm in two steps: the header, giving the picture's size (each side 1
// to kMaxImageSide), then the pixels into *image.
bool ReadPnmHeader(FILE* file, int32_t* width, int32_t* height, std::string* problem);
bool ReadPnmPixels(FILE* file, int32_t width, int32_t height, FBitmap* image, std::string* problem);

// The pixels after the header as they stand, `count` bytes of red, green
// and blue, the top row first; bytes missing at the end of the file count
// as 255, as ReadPnm counts them.
void ReadPnmSamples(FILE* file, unsigned char* samples, size_t count);
