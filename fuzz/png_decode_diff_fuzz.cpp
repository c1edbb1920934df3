// The decoder's two ways against each other.  PNG bytes in, with every chunk
// CRC set right so that mutations reach the short way, or the recipe of a
// common sheet, which the harness compresses (both in support/png_input.h);
// both ways decode the file in memory.  Declining a file is the short way's
// right, except a sheet made from a recipe; wherever it takes one, libpng's
// way must take it too and give the same size, layout and rows.
// DecodePngRgba must then give the rows of the way that took the file as
// RGBA, or fail where neither took it.  A disagreement aborts with a line
// saying which (seen without -close_fd_mask=2).
//
// One refusal is understood and let through: libdeflate reads a few codes of
// deflate data that zlib refuses (png_fast_decode.cpp names them), so on those
// libpng's way stops with one of zlib's messages below where the short way
// gives a picture.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "codec/png_decode.h"
#include "support/png_input.h"

namespace {

// What zlib says about the codes libdeflate reads anyway.
constexpr const char* kCodesOnlyZlibRefuses[] = {
    "invalid literal/length code", "invalid distance code", "too many length or distance symbols",
    "invalid code lengths set", "invalid bit length repeat",
};

struct Decoded {
    bool taken = false;
    uint32_t width = 0;
    uint32_t height = 0;
    bool hasAlpha = false;
    std::vector<unsigned char> rows;  // every row, top row first
    std::string error;
};

void ReadRows(PngRows* rows, Decoded* decoded)
{
    const size_t rowBytes = size_t{rows->width} * (rows->hasAlpha ? 4 : 3);
    std::vector<unsigned char> room(rowBytes);
    for (uint32_t y = 0; y < rows->height; ++y) {
        const unsigned char* row = NextPngRow(rows, room.data(), &decoded->error);
        if (row == nullptr) {
            return;
        }
        decoded->rows.insert(decoded->rows.end(), row, row + rowBytes);
    }
    if (!FinishPngRows(rows, &decoded->error)) {
        return;
    }
    decoded->taken = true;
    decoded->width = rows->width;
    decoded->height = rows->height;
    decoded->hasAlpha = rows->hasAlpha;
}

Decoded DecodeShortWay(std::vector<uint8_t> png)
{
    Decoded decoded;
    PngRows rows;
    if (StartShortWayInPlace(png.data(), png.size(), &rows)) {
        ReadRows(&rows, &decoded);
    }
    return decoded;
}

Decoded DecodeLibpng(const std::vector<uint8_t>& png)
{
    Decoded decoded;
    PngRows rows;
    if (StartLibpng(png.data(), png.size(), &rows, &decoded.error)) {
        ReadRows(&rows, &decoded);
    }
    return decoded;
}

bool IsCodeOnlyZlibRefuses(const std::string& error)
{
    for (const char* message : kCodesOnlyZlibRefuses) {
        if (error.find(message) != std::string::npos) {
            return true;
        }
    }
    return false;
}

std::vector<unsigned char> AsRgba(const Decoded& decoded)
{
    if (decoded.hasAlpha) {
        return decoded.rows;
    }
    std::vector<unsigned char> rgba;
    for (size_t i = 0; i < decoded.rows.size(); i += 3) {
        rgba.insert(rgba.end(), {decoded.rows[i], decoded.rows[i + 1], decoded.rows[i + 2], 255});
    }
    return rgba;
}

[[noreturn]] void Disagree(const char* what, const std::string& detail)
{
    std::fprintf(stderr, "png_decode_diff_fuzz: %s %s\n", what, detail.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const uint8_t kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
    std::vector<uint8_t> png;
    const bool recipe = size < 8 || std::memcmp(data, kSignature, 8) != 0;
    if (!recipe) {
        if (IsLargePictureWithinTheLimit(data, size)) {
            return 0;
        }
        png.assign(data, data + size);
        SetChunkCrcs(png);
    } else {
        png = SheetFromRecipe(data, size);
    }

    const Decoded shortWay = DecodeShortWay(png);
    const Decoded libpng = DecodeLibpng(png);
    if (recipe && !(shortWay.taken && libpng.taken)) {
        Disagree("a common sheet was refused:", libpng.error);
    }
    if (shortWay.taken && !libpng.taken && !IsCodeOnlyZlibRefuses(libpng.error)) {
        Disagree("the short way took a file libpng's way refuses:", libpng.error);
    }
    if (shortWay.taken && libpng.taken &&
        (shortWay.width != libpng.width || shortWay.height != libpng.height || shortWay.hasAlpha != libpng.hasAlpha)) {
        Disagree("the ways give different layouts", "");
    }
    if (shortWay.taken && libpng.taken && shortWay.rows != libpng.rows) {
        Disagree("the ways give different rows", "");
    }

    const Decoded& taken = shortWay.taken ? shortWay : libpng;
    PngPicture picture;
    std::string error;
    const bool decoded = DecodePngRgba(png.data(), png.size(), &picture, &error);
    if (decoded != taken.taken) {
        Disagree("DecodePngRgba does not follow the way that takes the file:", error);
    }
    if (decoded && (picture.width != taken.width || picture.height != taken.height || picture.rgba != AsRgba(taken))) {
        Disagree("DecodePngRgba gives other pixels than the way that takes the file", "");
    }
    return 0;
}
