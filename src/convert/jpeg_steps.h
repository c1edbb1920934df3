// The two file-to-file JPEG steps: a 24-bit BMP file to a quality-95 JPEG file
// beside it, and a JPEG file to a 24-bit BMP file.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/worker_pool.h"
#include "raster/bitmap.h"

// The JPEG name of a path: its extension (from the last dot of its last
// component) replaced by ".jpg", or ".jpg" appended when it has none.
std::string JpegName(const char* path);

// Paths are names as read: both the backslash and the slash separate
// directories, and messages and *jpegPath keep the name as given.
//
// Writes JpegName(bmpPath) from the BMP file and stores that name in
// *jpegPath.  On failure prints one line on standard error naming the file and
// returns false.
bool ConvertBmpToJpeg(const char* bmpPath, std::string* jpegPath);

// A picture's JPEG data, encoded in memory ahead of the step that writes it.
struct PreparedJpeg {
    bool encoded = false;
    int32_t width = 0;
    int32_t height = 0;
    std::vector<unsigned char> data;
};

// The JPEG data ConvertBmpToJpeg writes for the image saved as a BMP file.
PreparedJpeg EncodeJpeg(const FBitmap& image);

// The same for a picture given as rows of red, green and blue bytes, the
// top row first, width x 3 bytes each.
PreparedJpeg EncodeJpegRgbRows(const unsigned char* rgb, int32_t width, int32_t height);

// ConvertBmpToJpeg, writing `prepared` when it was encoded from the very
// picture that the BMP file holds; the file is checked, opened and its JPEG
// file created as ConvertBmpToJpeg does, with the same failures.
bool ConvertBmpToJpeg(const char* bmpPath, std::string* jpegPath, const PreparedJpeg* prepared);

// That step telling, in *wrotePrepared, whether the JPEG file it wrote
// holds the prepared data.
bool ConvertBmpToJpeg(const char* bmpPath, std::string* jpegPath, const PreparedJpeg* prepared,
                      bool* wrotePrepared);

// image.Save(bmpPath) followed by ConvertBmpToJpeg.  With workers, the JPEG
// data of a picture of 65,536 pixels or more is encoded from the image on a
// worker while this thread writes the BMP file; the files, their order and
// the messages stay the same.
bool SaveBmpAndConvertToJpeg(const FBitmap& image, const char* bmpPath, std::string* jpegPath,
                             WorkerPool* workers);

// image.Save(bmpPath) followed by ConvertBmpToJpeg, for JPEG data already
// encoded from that image (EncodeJpeg).
bool SaveBmpAndConvertToJpeg(const FBitmap& image, const char* bmpPath, std::string* jpegPath,
                             const PreparedJpeg& prepared);

// Decodes jpegPath into the 24-bit BMP file bmpPath.  On failure prints one
// line on standard error naming the file and returns false.
bool ConvertJpegToBmp(const char* jpegPath, const char* bmpPath);

// ConvertJpegToBmp that also gives the picture as FBitmap::LoadBmp would read
// it from the BMP file just written (alpha 0), sparing the caller that read.
// *decoded stays empty when the file was not written completely or the raster
// cannot be had: the caller then reads the file itself.
bool ConvertJpegToBmp(const char* jpegPath, const char* bmpPath, FBitmap* decoded);

// A JPEG file decoded whole ahead of the step that writes its BMP file.
struct DecodedJpeg {
    bool decoded = false;
    std::vector<unsigned char> data;  // the JPEG file's bytes that were decoded
    std::unique_ptr<FBitmap> raster;  // as FBitmap::LoadBmp reads the BMP file
    std::vector<unsigned char> rows;  // the BMP file's rows, as ConvertJpegToBmp writes them
};

// Reads jpegPath whole and decodes it into memory as ConvertJpegToBmp would,
// printing nothing; `decoded` stays false on any failure.
DecodedJpeg DecodeJpegAhead(const char* jpegPath);

// Decodes JPEG data held in memory, the bytes of a JPEG file, into the raster
// alone; `decoded` stays false on any failure.
DecodedJpeg DecodeJpegData(std::vector<unsigned char> data);

// Lays out the BMP file's rows from the raster of a picture decoded ahead,
// when they are not there yet.
void LayOutBmpRows(DecodedJpeg* ahead);

// ConvertJpegToBmp(jpegPath, bmpPath, decoded) that takes the rows decoded
// ahead when the file it opens still holds the very bytes decoded (and then
// sets ahead->decoded to false); the files and any failure stay the same.
bool ConvertJpegToBmp(const char* jpegPath, const char* bmpPath, FBitmap* decoded, DecodedJpeg* ahead);
