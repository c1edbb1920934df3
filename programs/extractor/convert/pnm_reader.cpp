/*
 * Turns a binary PNM stream into a bitmap in a single forward pass, without seeking. The header
 * step consumes exactly three lines, so the pixel step must follow it on the same FILE, which then
 * stands at the first sample. Only the second line is interpreted; the contents of the other two
 * are skipped unchecked. Header problems and a bitmap without memory end in false with a message,
 * while a short pixel area still succeeds.
 */
#include "extractor/convert/pnm_reader.h"

#include <algorithm>
#include <cctype>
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

// One number of the size line, taken as "%u" takes it (white space, an
// optional sign, decimal digits) but without overflow: *text is the number as
// written, *value its value, or -1 when it is negative or above
// kMaxImageSide.  False when there are no digits.
bool ParseSizeNumber(const char** cursor, std::string* text, int32_t* value)
{
    const char* p = *cursor;
    // The cast matters because isspace and isdigit are undefined for negative char values, which
    // bytes above 127 can be.
    while (std::isspace(static_cast<unsigned char>(*p))) {
        ++p;
    }
    const char* start = p;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') {
        ++p;
    }
    if (!std::isdigit(static_cast<unsigned char>(*p))) {
        return false;
    }
    int64_t number = 0;
    for (; std::isdigit(static_cast<unsigned char>(*p)); ++p) {
        // The value sticks at kMaxImageSide + 1 once it gets there, so a digit string of any
        // length neither overflows nor drops back into the accepted range.
        number = std::min<int64_t>(number * 10 + (*p - '0'), int64_t{kMaxImageSide} + 1);
    }
    text->assign(start, p);
    *value = (negative && number != 0) || number > kMaxImageSide ? -1 : static_cast<int32_t>(number);
    *cursor = p;
    return true;
}

}  // namespace

bool ReadPnmHeader(FILE* file, int32_t* width, int32_t* height, std::string* problem)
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
        // Checked before storing, so index 255 stays free for the terminating NUL.
        if (length == kLineBuffer - 1) {
            *problem = "its size line is longer than 255 characters";
            return false;
        }
        line[length++] = static_cast<char>(c);
    }
    line[length] = '\0';
    const char* cursor = line;
    std::string widthText;
    std::string heightText;
    // The second call resumes where the first stopped: "640 480" gives 640, then skips the space
    // and gives 480. Whatever follows the height is ignored.
    if (!ParseSizeNumber(&cursor, &widthText, width) || !ParseSizeNumber(&cursor, &heightText, height)) {
        *problem = "its size line does not hold a width and a height";
        return false;
    }
    // Catches a written 0 as well as the -1 that stands for a negative or too large number; the
    // message therefore quotes the text as written.
    if (*width <= 0 || *height <= 0) {
        *problem = "its size " + widthText + " x " + heightText + " is not supported";
        return false;
    }
    if (!SkipLine(file)) {
        *problem = "the header ends early";
        return false;
    }
    return true;
}

void ReadPnmSamples(FILE* file, unsigned char* samples, size_t count)
{
    const size_t got = std::fread(samples, 1, count, file);
    if (got < count) {
        // With count 6 and 4 bytes read, the last two become 255. Once the file is exhausted, got
        // is 0 and later rows are filled entirely.
        std::memset(samples + got, 255, count - got);
    }
}

bool ReadPnm(FILE* file, FBitmap* image, std::string* problem)
{
    int32_t width = 0;
    int32_t height = 0;
    return ReadPnmHeader(file, &width, &height, problem) && ReadPnmPixels(file, width, height, image, problem);
}

bool ReadPnmPixels(FILE* file, int32_t width, int32_t height, FBitmap* image, std::string* problem)
{
    image->Reset(width, height);
    if (!image->pixels) {
        *problem = "its picture of " + std::to_string(width) + " x " + std::to_string(height) +
                   " pixels cannot be held in memory";
        return false;
    }
    // Rows are packed without padding: pixel x takes bytes 3x to 3x + 2, so x = 2 reads bytes 6, 7
    // and 8.
    const size_t rowBytes = static_cast<size_t>(width) * 3;
    std::vector<unsigned char> row(rowBytes);
    for (size_t y = 0; y < static_cast<size_t>(height); ++y) {
        ReadPnmSamples(file, row.data(), rowBytes);
        FPixel* out = image->pixels.get() + y * static_cast<size_t>(width);
        for (size_t x = 0; x < static_cast<size_t>(width); ++x) {
            out[x].red = row[3 * x];
            out[x].green = row[3 * x + 1];
            out[x].blue = row[3 * x + 2];
            out[x].alpha = 0;
        }
    }
    return true;
}
