// The two file-to-file JPEG steps: a 24-bit BMP file to a quality-95 JPEG file
// beside it, and a JPEG file to a 24-bit BMP file.
#pragma once

#include <string>

// The JPEG name of a path: its extension (from the last dot of its last
// component) replaced by ".jpg", or ".jpg" appended when it has none.
std::string JpegName(const char* path);

// Writes JpegName(bmpPath) from the BMP file and stores that name in
// *jpegPath.  On failure prints one line on standard error naming the file and
// returns false.
bool ConvertBmpToJpeg(const char* bmpPath, std::string* jpegPath);

// Decodes jpegPath into the 24-bit BMP file bmpPath.  On failure prints one
// line on standard error naming the file and returns false.
bool ConvertJpegToBmp(const char* jpegPath, const char* bmpPath);
