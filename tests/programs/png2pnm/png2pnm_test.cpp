// The bundled converter png2pnm.exe, run as the extractor runs it: real PNG
// files of every colour type, bit depth and interlace method, written with
// libpng from known samples (support/png_samples.h), and the PNM bytes checked
// against the pixels those samples stand for (expanded to 8-bit RGB, 16-bit
// samples scaled to 8, alpha composited over black).

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/png_samples.h"
#include "support/tool_runner.h"

namespace {

void WritePng(const std::string& path, const SourcePicture& picture)
{
    const Bytes png = EncodePng(picture);
    ASSERT_FALSE(png.empty()) << path;
    ASSERT_TRUE(WriteBytesToFile(path, png)) << path;
}

// What the converter must write for the picture: its pixels composited over
// black.
Bytes ExpectedPnm(const SourcePicture& picture)
{
    const PngCase& shape = picture.shape;
    const std::string header = "P6\n" + std::to_string(shape.width) + " " + std::to_string(shape.height) + "\n255\n";
    Bytes out(header.begin(), header.end());
    const Bytes rgba = ExpectedRgba(picture);
    for (size_t at = 0; at < rgba.size(); at += 4) {
        for (int c = 0; c < 3; ++c) {
            out.push_back(static_cast<unsigned char>(std::lround(rgba[at + c] * rgba[at + 3] / 255.0)));
        }
    }
    return out;
}

ToolResult RunConverter(const TempDir& dir, const std::string& input)
{
    return RunProgram(PNG2PNM_EXE, {"png2pnm.exe", input, "out.pnm"}, dir.path());
}

class ConvertsEveryPng : public testing::TestWithParam<PngCase> {};

TEST_P(ConvertsEveryPng, WritesTheExpectedPixels)
{
    TempDir dir;
    const SourcePicture picture = MakePicture(GetParam());
    WritePng(dir.File("sheet.png"), picture);

    const ToolResult result = RunConverter(dir, "sheet.png");

    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
    const Bytes pnm = ReadFileBytes(dir.File("out.pnm"));
    const Bytes expected = ExpectedPnm(picture);
    ASSERT_EQ(pnm.size(), expected.size());
    size_t firstDifference = 0;
    while (firstDifference < pnm.size() && pnm[firstDifference] == expected[firstDifference]) {
        ++firstDifference;
    }
    EXPECT_EQ(firstDifference, pnm.size()) << "first differing byte";
    // Nothing but the input and the output: the temporary file is gone.
    EXPECT_EQ(ListDirectory(dir.path()), (std::vector<std::string>{"out.pnm", "sheet.png"}));
}

const PngCase kPngCases[] = {
    {"grey1", kGrey, 1, false, false, 13, 11},
    {"grey2", kGrey, 2, false, false, 13, 11},
    {"grey4", kGrey, 4, false, false, 13, 11},
    {"grey8", kGrey, 8, false, false, 13, 11},
    {"grey16", kGrey, 16, false, false, 13, 11},
    {"grey2_trns", kGrey, 2, false, true, 13, 11},
    {"grey8_trns", kGrey, 8, false, true, 13, 11},
    {"grey16_trns", kGrey, 16, false, true, 13, 11},
    {"grey_alpha8", kGreyAlpha, 8, false, false, 13, 11},
    {"grey_alpha16", kGreyAlpha, 16, false, false, 13, 11},
    {"palette1", kPalette, 1, false, false, 13, 11},
    {"palette2", kPalette, 2, false, false, 13, 11},
    {"palette4", kPalette, 4, false, false, 13, 11},
    {"palette8", kPalette, 8, false, false, 13, 11},
    {"palette4_trns", kPalette, 4, false, true, 13, 11},
    {"palette8_trns", kPalette, 8, false, true, 13, 11},
    {"rgb8", kRgb, 8, false, false, 13, 11},
    {"rgb16", kRgb, 16, false, false, 13, 11},
    {"rgb8_trns", kRgb, 8, false, true, 13, 11},
    {"rgb16_trns", kRgb, 16, false, true, 13, 11},
    {"rgba8", kRgba, 8, false, false, 13, 11},
    {"rgba16", kRgba, 16, false, false, 13, 11},
    // Interlaced: the same pixels arrive in seven passes.
    {"grey1_interlaced", kGrey, 1, true, false, 13, 11},
    {"grey16_trns_interlaced", kGrey, 16, true, true, 13, 11},
    {"grey_alpha8_interlaced", kGreyAlpha, 8, true, false, 13, 11},
    {"palette2_trns_interlaced", kPalette, 2, true, true, 13, 11},
    {"palette8_interlaced", kPalette, 8, true, false, 13, 11},
    {"rgb8_interlaced", kRgb, 8, true, false, 13, 11},
    {"rgb16_trns_interlaced", kRgb, 16, true, true, 13, 11},
    {"rgba8_interlaced", kRgba, 8, true, false, 13, 11},
    {"rgba16_interlaced", kRgba, 16, true, false, 13, 11},
    {"one_pixel_interlaced", kRgba, 8, true, false, 1, 1},
    // Output larger than the converter's write buffer, many IDAT chunks.
    {"large_rgb8", kRgb, 8, false, false, 700, 600},
    {"large_rgba8_interlaced", kRgba, 8, true, false, 700, 600},
    // The largest sides accepted.
    {"widest", kGrey, 1, false, false, 65500, 1},
    {"tallest", kGrey, 1, false, false, 1, 65500},
};

INSTANTIATE_TEST_SUITE_P(Png2Pnm, ConvertsEveryPng, testing::ValuesIn(kPngCases),
                         [](const testing::TestParamInfo<PngCase>& info) { return std::string(info.param.name); });

TEST(Png2Pnm, RefusesBrokenFilesWithoutOutput)
{
    for (const BrokenPng& broken : BrokenPngs()) {
        SCOPED_TRACE(broken.name);
        TempDir dir;
        const std::string input = std::string(broken.name) + ".png";
        ASSERT_TRUE(WriteBytesToFile(dir.File(input), broken.bytes));

        const ToolResult result = RunConverter(dir, input);

        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_NE(result.err.find(input), std::string::npos) << result.err;
        EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << "one line: " << result.err;
        EXPECT_NE(result.err.find(broken.reason), std::string::npos) << result.err;
        EXPECT_EQ(ListDirectory(dir.path()), std::vector<std::string>{input});
    }
}

// A chunk the decode does not need may declare any length: the converter
// skips it without holding it, and a file that ends inside it is refused at
// once.  The 192 MiB lengths fit under the memory limit, so holding the chunk
// would show in the peak memory; the larger ones would fail to allocate.
TEST(Png2Pnm, HugeAncillaryChunksAreRefusedWithoutTakingTheirMemory)
{
    constexpr uint64_t kMemoryLimit = uint64_t{256} << 20;
    constexpr long kPeakLimitKb = 32 * 1024;
    for (const char* type : {"iTXt", "pCAL", "sCAL", "sPLT", "tEXt", "zTXt", "iCCP", "eXIf", "teSt"}) {
        for (uint32_t length : {uint32_t{192} << 20, uint32_t{0x7fffffff}}) {
            SCOPED_TRACE(std::string(type) + " of " + std::to_string(length) + " bytes");
            TempDir dir;
            Bytes png = PngHead(1, 1);
            AppendChunk(&png, type, Bytes(16, 'x'), length);
            png.erase(png.end() - 4, png.end());  // the file ends inside the chunk's data
            ASSERT_TRUE(WriteBytesToFile(dir.File("huge.png"), png));
            ChildLimits limits;
            if (!kSanitizedBuild) {
                limits.addressSpaceBytes = kMemoryLimit;
            }

            const ToolResult result =
                RunProgram(PNG2PNM_EXE, {"png2pnm.exe", "huge.png", "out.pnm"}, dir.path(), limits);

            EXPECT_EQ(result.status, 1);
            EXPECT_NE(result.err.find("huge.png: file ends early"), std::string::npos) << result.err;
            EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << "one line: " << result.err;
            EXPECT_EQ(ListDirectory(dir.path()), std::vector<std::string>{"huge.png"});
            if (!kSanitizedBuild) {
                EXPECT_LT(result.peakResidentKb, kPeakLimitKb);
            }
        }
    }
}

// Metadata the decode skips, of any size and even damaged, changes no pixel.
TEST(Png2Pnm, SkippedChunksLeaveThePixelsAsTheyAre)
{
    const SourcePicture picture = MakePicture({"", kRgb, 8, false, false, 9, 7});
    TempDir dir;
    WritePng(dir.File("plain.png"), picture);
    const Bytes plain = ReadFileBytes(dir.File("plain.png"));
    Bytes withMetadata(plain.begin(), plain.begin() + 33);  // signature and IHDR
    Bytes text(3 << 20, 'a');  // above the chunk size libpng is allowed to allocate
    text[7] = '\0';
    AppendChunk(&withMetadata, "tEXt", text);
    AppendChunk(&withMetadata, "gAMA", {0, 1, 0x86, 0xa0});
    AppendChunk(&withMetadata, "iCCP", {'x', 0, 0, 1, 2, 3});  // a profile that does not inflate
    AppendChunk(&withMetadata, "zTXt", {'k', 0, 0, 9, 9, 9});
    AppendChunk(&withMetadata, "prVt", {1, 2, 3});
    withMetadata.insert(withMetadata.end(), plain.begin() + 33, plain.end());
    ASSERT_TRUE(WriteBytesToFile(dir.File("sheet.png"), withMetadata));

    const ToolResult result = RunConverter(dir, "sheet.png");

    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(ReadFileBytes(dir.File("out.pnm")), ExpectedPnm(picture));
}

// Common sheets take a shorter way through the converter than other PNG
// files; the same pictures laid out in other ways give the same output: the
// image data spread over many IDAT chunks with skipped chunks around them,
// and a wrong zlib checksum (which the decoder ignores, as the chunk CRCs
// guard the data).
TEST(Png2Pnm, SheetsLaidOutInOtherWaysGiveTheSamePixels)
{
    for (const PngCase& shape : {PngCase{"", kRgba, 8, false, false, 300, 200},
                                 PngCase{"", kRgb, 8, false, false, 300, 200}}) {
        const SourcePicture picture = MakePicture(shape);
        TempDir dir;
        WritePng(dir.File("plain.png"), picture);
        const Bytes plain = ReadFileBytes(dir.File("plain.png"));
        const PngParts parts = SplitImageData(plain);
        const Bytes& head = parts.head;
        const Bytes& data = parts.imageData;
        auto build = [&](const Bytes& stream, size_t piece, bool textAround) {
            Bytes png = head;
            if (textAround) {
                AppendChunk(&png, "tEXt", Bytes{'a', 0, 'b'});
            }
            for (size_t at = 0; at < stream.size(); at += piece) {
                AppendChunk(&png, "IDAT",
                            Bytes(stream.begin() + at, stream.begin() + std::min(stream.size(), at + piece)));
            }
            if (textAround) {
                AppendChunk(&png, "tEXt", Bytes{'c', 0, 'd'});
            }
            AppendChunk(&png, "IEND", {});
            return png;
        };
        Bytes badChecksum = data;
        badChecksum.back() ^= 0xff;
        struct Variant {
            const char* name;
            Bytes png;
        };
        const Variant variants[] = {
            {"as written", build(data, data.size(), false)},
            {"many IDAT chunks", build(data, 97, true)},
            {"wrong zlib checksum", build(badChecksum, data.size(), false)},
        };
        const Bytes expected = ExpectedPnm(picture);
        for (const Variant& variant : variants) {
            SCOPED_TRACE(std::string(variant.name) + (shape.colorType == kRgba ? " RGBA" : " RGB"));
            ASSERT_TRUE(WriteBytesToFile(dir.File("variant.png"), variant.png));
            const ToolResult result = RunConverter(dir, "variant.png");
            EXPECT_EQ(result.status, 0) << result.err;
            EXPECT_EQ(result.err, "");
            EXPECT_TRUE(ReadFileBytes(dir.File("out.pnm")) == expected);
        }
    }
}

TEST(Png2Pnm, MissingInputGivesOneMessageAndNoOutput)
{
    TempDir dir;
    const ToolResult result = RunConverter(dir, "absent.png");
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("absent.png"), std::string::npos) << result.err;
    EXPECT_TRUE(ListDirectory(dir.path()).empty());
}

TEST(Png2Pnm, FailedConversionLeavesAnEarlierOutputAlone)
{
    TempDir dir;
    WriteFileText(dir.File("out.pnm"), "earlier");
    ASSERT_TRUE(WriteBytesToFile(dir.File("bad.png"), Bytes{1, 2, 3}));
    EXPECT_EQ(RunConverter(dir, "bad.png").status, 1);
    EXPECT_EQ(ReadFileText(dir.File("out.pnm")), "earlier");
}

TEST(Png2Pnm, WrongArgumentCountIsRefused)
{
    TempDir dir;
    const ToolResult result = RunProgram(PNG2PNM_EXE, {"png2pnm.exe", "only.png"}, dir.path());
    EXPECT_NE(result.status, 0);
    EXPECT_NE(result.err, "");
    EXPECT_TRUE(ListDirectory(dir.path()).empty());
}

}  // namespace
