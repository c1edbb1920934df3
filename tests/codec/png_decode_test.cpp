// The PNG decoder in memory: PNG files of every colour type, bit depth and
// interlace method (support/png_samples.h) decoded into RGBA and checked
// against the pixels their samples stand for; the short way against libpng's
// way on common sheets of every filter type; refusals with their reasons.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "codec/png_decode.h"
#include "support/png_samples.h"

namespace {

struct DecodeCase {
    PngCase shape;
    bool shortWay;  // a common sheet, which the short way takes
};

void PrintTo(const DecodeCase& decodeCase, std::ostream* out)
{
    *out << decodeCase.shape.name;
}

// libpng's writer declares a zlib window smaller than 32 KiB for a small
// picture, and the short way leaves such a file to libpng's way: only the
// larger sheets here take the short way.
const DecodeCase kDecodeCases[] = {
    {{"grey1", kGrey, 1, false, false, 13, 11}, false},
    {{"grey2", kGrey, 2, false, false, 13, 11}, false},
    {{"grey4", kGrey, 4, false, false, 13, 11}, false},
    {{"grey8", kGrey, 8, false, false, 13, 11}, false},
    {{"grey16", kGrey, 16, false, false, 13, 11}, false},
    {{"grey2_trns", kGrey, 2, false, true, 13, 11}, false},
    {{"grey8_trns", kGrey, 8, false, true, 13, 11}, false},
    {{"grey16_trns", kGrey, 16, false, true, 13, 11}, false},
    {{"grey_alpha8", kGreyAlpha, 8, false, false, 13, 11}, false},
    {{"grey_alpha16", kGreyAlpha, 16, false, false, 13, 11}, false},
    {{"palette1", kPalette, 1, false, false, 13, 11}, false},
    {{"palette2", kPalette, 2, false, false, 13, 11}, false},
    {{"palette4", kPalette, 4, false, false, 13, 11}, false},
    {{"palette8", kPalette, 8, false, false, 13, 11}, false},
    {{"palette4_trns", kPalette, 4, false, true, 13, 11}, false},
    {{"palette8_trns", kPalette, 8, false, true, 13, 11}, false},
    {{"rgb8", kRgb, 8, false, false, 13, 11}, false},
    {{"rgb16", kRgb, 16, false, false, 13, 11}, false},
    {{"rgb8_trns", kRgb, 8, false, true, 13, 11}, false},
    {{"rgb16_trns", kRgb, 16, false, true, 13, 11}, false},
    {{"rgba8", kRgba, 8, false, false, 13, 11}, false},
    {{"rgba16", kRgba, 16, false, false, 13, 11}, false},
    // Interlaced: the same pixels arrive in seven passes.
    {{"grey1_interlaced", kGrey, 1, true, false, 13, 11}, false},
    {{"grey16_trns_interlaced", kGrey, 16, true, true, 13, 11}, false},
    {{"grey_alpha8_interlaced", kGreyAlpha, 8, true, false, 13, 11}, false},
    {{"palette2_trns_interlaced", kPalette, 2, true, true, 13, 11}, false},
    {{"palette8_interlaced", kPalette, 8, true, false, 13, 11}, false},
    {{"rgb8_interlaced", kRgb, 8, true, false, 13, 11}, false},
    {{"rgb16_trns_interlaced", kRgb, 16, true, true, 13, 11}, false},
    {{"rgba8_interlaced", kRgba, 8, true, false, 13, 11}, false},
    {{"rgba16_interlaced", kRgba, 16, true, false, 13, 11}, false},
    {{"one_pixel_interlaced", kRgba, 8, true, false, 1, 1}, false},
    // Common sheets, their image data in several IDAT chunks.
    {{"large_rgb8", kRgb, 8, false, false, 300, 200}, true},
    {{"large_rgba8", kRgba, 8, false, false, 300, 200}, true},
    {{"large_rgba8_interlaced", kRgba, 8, true, false, 300, 200}, false},
    {{"large_rgba16", kRgba, 16, false, false, 300, 200}, false},
};

class DecodesEveryPng : public testing::TestWithParam<DecodeCase> {};

TEST_P(DecodesEveryPng, IntoTheExpectedRgba)
{
    const SourcePicture picture = MakePicture(GetParam().shape);
    const Bytes png = EncodePng(picture);
    ASSERT_FALSE(png.empty());

    PngPicture decoded;
    std::string error;
    ASSERT_TRUE(DecodePngRgba(png.data(), png.size(), &decoded, &error)) << error;

    EXPECT_EQ(error, "");
    EXPECT_EQ(decoded.width, picture.shape.width);
    EXPECT_EQ(decoded.height, picture.shape.height);
    EXPECT_TRUE(decoded.rgba == ExpectedRgba(picture));
    PngRows rows;
    EXPECT_EQ(StartShortWay(png.data(), png.size(), &rows), GetParam().shortWay);
}

INSTANTIATE_TEST_SUITE_P(PngDecode, DecodesEveryPng, testing::ValuesIn(kDecodeCases),
                         [](const testing::TestParamInfo<DecodeCase>& info) {
                             return std::string(info.param.shape.name);
                         });

// Every row, top row first, or empty when the decode fails.
Bytes ReadAllRows(PngRows* rows)
{
    const size_t rowBytes = size_t{rows->width} * (rows->hasAlpha ? 4 : 3);
    Bytes all;
    Bytes room(rowBytes);
    std::string error;
    for (uint32_t y = 0; y < rows->height; ++y) {
        const unsigned char* row = NextPngRow(rows, room.data(), &error);
        if (row == nullptr) {
            ADD_FAILURE() << error;
            return {};
        }
        all.insert(all.end(), row, row + rowBytes);
    }
    EXPECT_TRUE(FinishPngRows(rows, &error)) << error;
    return all;
}

// The same PNG with a zlib header that declares a 32 KiB window, which any
// deflate data may, and its image data cut into IDAT chunks of `piece` bytes.
Bytes WithFullWindow(const Bytes& png, size_t piece)
{
    auto [relaid, data] = SplitImageData(png);
    data[0] = 0x78;
    data[1] &= 0xe0;  // the level and no preset dictionary; then the check bits
    data[1] = static_cast<unsigned char>(data[1] + (31 - (data[0] * 256 + data[1]) % 31) % 31);
    for (size_t at = 0; at < data.size(); at += piece) {
        AppendChunk(&relaid, "IDAT", Bytes(data.begin() + at, data.begin() + std::min(data.size(), at + piece)));
    }
    AppendChunk(&relaid, "IEND", {});
    return relaid;
}

// The short way's fast unfiltering against libpng's, for each filter type on
// its own, at widths around the vector sizes; the image data in one IDAT
// chunk and spread over many, which the short way gathers.
TEST(PngDecode, BothWaysGiveTheSameRowsForEveryFilter)
{
    const int kFilters[] = {PNG_FILTER_NONE, PNG_FILTER_SUB, PNG_FILTER_UP, PNG_FILTER_AVG, PNG_FILTER_PAETH};
    for (const int colorType : {kRgb, kRgba}) {
        for (const uint32_t width : {1u, 4u, 5u, 16u, 17u, 33u}) {
            for (const int filter : kFilters) {
                SCOPED_TRACE(testing::Message() << (colorType == kRgb ? "RGB" : "RGBA") << " width " << width
                                                << " filter " << filter);
                const SourcePicture picture = MakePicture({"", colorType, 8, false, false, width, 9});
                const Bytes png = EncodePng(picture, filter);
                for (const Bytes& file : {WithFullWindow(png, png.size()), WithFullWindow(png, 7)}) {
                    PngRows shortWay;
                    ASSERT_TRUE(StartShortWay(file.data(), file.size(), &shortWay));
                    PngRows libpng;
                    std::string error;
                    ASSERT_TRUE(StartLibpng(file.data(), file.size(), &libpng, &error)) << error;
                    EXPECT_EQ(shortWay.hasAlpha, libpng.hasAlpha);
                    EXPECT_TRUE(ReadAllRows(&shortWay) == ReadAllRows(&libpng));

                    PngPicture decoded;
                    ASSERT_TRUE(DecodePngRgba(file.data(), file.size(), &decoded, &error)) << error;
                    EXPECT_TRUE(decoded.rgba == ExpectedRgba(picture));
                }
            }
        }
    }
}

TEST(PngDecode, RefusesBrokenFilesWithAReason)
{
    for (const BrokenPng& broken : BrokenPngs()) {
        SCOPED_TRACE(broken.name);
        PngPicture decoded;
        decoded.width = 1;
        decoded.rgba.assign(4, 0);
        std::string error;

        EXPECT_FALSE(DecodePngRgba(broken.bytes.data(), broken.bytes.size(), &decoded, &error));

        EXPECT_FALSE(error.empty());
        EXPECT_NE(error.find(broken.reason), std::string::npos) << error;
        EXPECT_EQ(decoded.width, 0u);
        EXPECT_EQ(decoded.height, 0u);
        EXPECT_TRUE(decoded.rgba.empty());
    }
}

}  // namespace
