// The two file-to-file JPEG steps: a 24-bit BMP file to a quality-95 JPEG file
// beside it (jpeg_encode_step.cpp), and a JPEG file to a 24-bit BMP file
// (jpeg_decode_step.cpp).  Paths are names as read: both the backslash and the
// slash separate directories, and messages and *jpegPath keep the name as
// given.  Each step prints one line on standard error naming the file when it
// fails, and returns false.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "extractor/raster/bitmap.h"

// The JPEG name of a path: its extension (from the last dot of its last
// component) replaced by ".jpg", or ".jpg" appended when it has none.
std::string JpegName(const char* path);

// A picture's JPEG data, encoded in memory ahead of the step that writes it.
struct PreparedJpeg {
    bool encoded = false;
    int32_t width = 0;
    int32_t height = 0;
    std::vector<unsigned char> data;
};

// The JPEG data ConvertBmpToJpeg writes for the picture of an FBitmap saved as
// a BMP file, or for rows of red, green and blue bytes (top row first, width x
// 3 bytes each).
PreparedJpeg EncodeJpeg(const FBitmap& image);
PreparedJpeg EncodeJpegRgbRows(const unsigned char* rgb, int32_t width, int32_t height);

struct BmpToJpegOptions {
    // Data encoded ahead; written in place of encoding the BMP file when it was
    // encoded from the very picture that file holds.
    const PreparedJpeg* prepared = nullptr;
    // Set by the caller that has just written the BMP file whole from the
    // prepared picture: the file is then not read again.
    bool bmpWrittenFromPrepared = false;
    // Told whether the JPEG file written holds the prepared data.
    bool* wrotePrepared = nullptr;
};

// Writes JpegName(bmpPath) from the BMP file and stores that name in *jpegPath
// (which may be null).
bool ConvertBmpToJpeg(const char* bmpPath, std::string* jpegPath, const BmpToJpegOptions& options = {});

// A JPEG file decoded whole ahead of the step that writes its BMP file.
struct DecodedJpeg {
    bool decoded = false;
    std::vector<unsigned char> data;  // the JPEG file's bytes that were decoded
    // The picture as FBitmap::LoadBmp reads the BMP file, but for its alpha
    // (255 here, 0 there), which no output of the tool carries.
    std::unique_ptr<FBitmap> raster;
};

// Reads jpegPath whole and decodes it into memory as ConvertJpegToBmp would,
// printing nothing; `decoded` stays false on any failure.
DecodedJpeg DecodeJpegFile(const char* jpegPath);

struct JpegToBmpOptions {
    // Also given the picture as FBitmap::LoadBmp would read it from the BMP
    // file just written (alpha 0, or 255 where rows decoded ahead serve),
    // sparing the caller that read.  It stays
    // empty when the file was not written completely or the raster cannot be
    // had: the caller then reads the file itself.
    FBitmap* decoded = nullptr;
    // A picture decoded ahead: it serves when the file still holds the very
    // bytes decoded (and is then taken: ahead->decoded turns false).
    DecodedJpeg* ahead = nullptr;
};

// Decodes jpegPath into the 24-bit BMP file bmpPath.
bool ConvertJpegToBmp(const char* jpegPath, const char* bmpPath, const JpegToBmpOptions& options = {});
