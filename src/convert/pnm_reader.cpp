/*
 * Reads a picture with a three-line text header and rows of red, green and blue bytes into an
 * FBitmap. The first and third header lines are skipped unread; the second gives the size. A
 * header or size problem is reported through the text in *problem, while missing pixel data is
 * filled in and still counts as success.
 */
#include "convert/pnm_reader.h"

#include <cstring>
#include <vector>

namespace {

constexpr size_t kLineBuffer = 256;  // line 2 holds at most 255 characters

// Reads up to and including the next line feed; false at the end of the file.
bool SkipLine(FILE* file)
{
    for (;;) {
        int c = std::getc(file);
        if (c == EOF) {
            return false;
        }
        if (c == '\n') {
            return true;
        }
    }
}

}  // namespace

bool ReadPnm(FILE* file, FBitmap* image, std::string* problem)
{
    if (!SkipLine(file)) {
        *problem = "the header ends early";
        return false;
    }
    char line[kLineBuffer];
    size_t length = 0;
    for (;;) {
        int c = std::getc(file);
        if (c == EOF) {
            *problem = "the header ends early";
            return false;
        }
        if (c == '\n') {
            break;
        }
        // The last slot is kept for the terminator: 255 characters pass, and the 256th is refused.
        if (length == kLineBuffer - 1) {
            *problem = "its size line is longer than 255 characters";
            return false;
        }
        line[length++] = static_cast<char>(c);
    }
    line[length] = '\0';
    unsigned width = 0;
    unsigned height = 0;
    if (std::sscanf(line, "%u %u", &width, &height) != 2) {
        *problem = "its size line does not hold a width and a height";
        return false;
    }
    // Checking the range while the values are unsigned keeps the casts to int32_t below from
    // changing them.
    if (width == 0 || height == 0 || width > static_cast<unsigned>(kMaxImageSide) ||
        height > static_cast<unsigned>(kMaxImageSide)) {
        *problem = "its size " + std::to_string(width) + " x " + std::to_string(height) + " is not supported";
        return false;
    }
    if (!SkipLine(file)) {
        *problem = "the header ends early";
        return false;
    }

    image->Reset(static_cast<int32_t>(width), static_cast<int32_t>(height));
    if (!image->pixels) {
        *problem = "its picture of " + std::to_string(width) + " x " + std::to_string(height) +
                   " pixels cannot be held in memory";
        return false;
    }
    const size_t rowBytes = static_cast<size_t>(width) * 3;
    std::vector<unsigned char> row(rowBytes);
    for (size_t y = 0; y < height; ++y) {
        size_t got = std::fread(row.data(), 1, rowBytes, file);
        if (got < rowBytes) {
            // A short read turns the missing bytes to 255. With width 2 a row is 6 bytes; if 4
            // arrive, the second pixel keeps its red and gets green and blue 255. Once the data
            // has ended, each later row comes out white.
            std::memset(row.data() + got, 255, rowBytes - got);
        }
        FPixel* out = image->pixels.get() + y * width;
        for (size_t x = 0; x < width; ++x) {
            out[x].red = row[3 * x];
            out[x].green = row[3 * x + 1];
            out[x].blue = row[3 * x + 2];
            out[x].alpha = 0;
        }
    }
    return true;
}
