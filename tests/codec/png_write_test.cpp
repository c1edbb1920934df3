// PNG files written by the programs: the encoder gives every layout back to
// libpng sample for sample, with the chunks it is handed placed around the
// image data; a picture written again keeps its layout where the new pixels
// fit it, and the original's chunks that still hold, byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "codec/png_chunks.h"
#include "codec/png_decode.h"
#include "codec/png_encode.h"
#include "codec/png_rewrite.h"
#include "support/png_read.h"
#include "writer/png_writer.h"

namespace {

// A string literal with the NULs inside it.
template <size_t N>
std::string Raw(const char (&text)[N])
{
    // N counts the terminating NUL, so it is left off while NULs inside the text stay.
    return std::string(text, N - 1);
}

std::vector<std::string> ChunkTypes(const Bytes& png)
{
    std::vector<PngChunk> chunks;
    EXPECT_TRUE(WalkPngChunks(png.data(), png.size(), &chunks));
    std::vector<std::string> types;
    for (const PngChunk& chunk : chunks) {
        types.emplace_back(chunk.type);
    }
    return types;
}

struct EncodeCase {
    const char* name;
    int colourType;
    int bitDepth;
    uint32_t width;
    uint32_t height;
    std::string palette;  // PLTE's data, for a palette picture
};

void PrintTo(const EncodeCase& c, std::ostream* out)
{
    *out << c.name;
}

class EncodeLayouts : public testing::TestWithParam<EncodeCase> {};

TEST_P(EncodeLayouts, GivesTheStoredSamplesBackWithTheChunksInPlace)
{
    const EncodeCase& c = GetParam();
    PngEncodeLayout layout;
    layout.width = c.width;
    layout.height = c.height;
    layout.colourType = c.colourType;
    layout.bitDepth = c.bitDepth;
    // gAMA goes first and PLTE is appended, as the finished file must show the two in that order
    // before IDAT.
    layout.before = PngChunkBytes("gAMA", Raw("\0\0\xb1\x8f"));
    if (!c.palette.empty()) {
        const Bytes palette = PngChunkBytes("PLTE", c.palette);
        layout.before.insert(layout.before.end(), palette.begin(), palette.end());
    }
    layout.after = PngChunkBytes("tEXt", Raw("Comment\0after"));
    Bytes rows(PngRowBytes(layout) * c.height);
    // At 2 bits each byte holds four indices of 0 to 3, all valid, so only the 8-bit palette needs
    // i % 4.
    for (size_t i = 0; i < rows.size(); ++i) {
        // Palette indices stay below the palette's four entries; sub-byte
        // rows fill whole bytes, as a reader gives no padding bits back.
        rows[i] = static_cast<unsigned char>(c.colourType == 3 && c.bitDepth == 8 ? i % 4 : i * 37 + i / 7);
    }
    Bytes png;
    ASSERT_TRUE(EncodePng(rows.data(), layout, &png));
    EXPECT_EQ(StoredPngSamples(png), rows);
    const std::vector<std::string> expected =
        c.palette.empty() ? std::vector<std::string>{"IHDR", "gAMA", "IDAT", "tEXt", "IEND"}
                          : std::vector<std::string>{"IHDR", "gAMA", "PLTE", "IDAT", "tEXt", "IEND"};
    EXPECT_EQ(ChunkTypes(png), expected);
}

std::string FourColours()
{
    // Black, red, green and blue, three bytes each.
    return Raw("\0\0\0\xff\0\0\0\xff\0\0\0\xff");
}

// gtest builds test names from these, so they have to be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Layouts, EncodeLayouts,
                         testing::Values(EncodeCase{"rgba_8", 6, 8, 7, 5, ""}, EncodeCase{"rgb_8", 2, 8, 3, 4, ""},
                                         EncodeCase{"grey_alpha_16", 4, 16, 5, 3, ""},
                                         EncodeCase{"grey_1", 0, 1, 16, 3, ""},
                                         EncodeCase{"palette_2", 3, 2, 8, 2, FourColours()},
                                         EncodeCase{"palette_8", 3, 8, 6, 6, FourColours()},
                                         EncodeCase{"rgba_16", 6, 16, 2, 9, ""}),
                         [](const testing::TestParamInfo<EncodeCase>& info) { return std::string(info.param.name); });

// A 3x2 picture of `layout` with the chunks gAMA, a tEXt whose CRC fails,
// sBIT and `extra` after IHDR, and zTXt before IEND, written again with its
// pixel 4 changed to `edited`.
struct RewriteCase {
    const char* name;
    PngLayout layout;
    std::string extra;  // whole chunks
    // RGBA, whatever the picture's own layout.
    std::array<unsigned char, 4> edited;
    PngLayoutName written;
    std::vector<std::string> types;  // of the new file's chunks
};

void PrintTo(const RewriteCase& c, std::ostream* out)
{
    *out << c.name;
}

PngLayout Picture(int colourType, Bytes rows, bool interlaced = false)
{
    // The two empty braces are palette and trns, which a palette case fills in afterwards.
    return PngLayout{3, 2, colourType, 8, interlaced, {}, {}, std::move(rows)};
}

std::string Text(const Bytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

Bytes Original(const RewriteCase& c)
{
    Bytes badText = PngChunkBytes("tEXt", Raw("Title\0lost"));
    // The last byte belongs to the CRC, so flipping one bit spoils the check and leaves the text
    // alone. No expected list names tEXt, so the rewrite has to drop the chunk.
    badText.back() ^= 1;
    // sBIT too is in none of the expected lists, though its CRC is left intact.
    const std::string before = Text(PngChunkBytes("gAMA", Raw("\0\0\xb1\x8f"))) + Text(badText) +
                               Text(PngChunkBytes("sBIT", "\x08\x08\x08")) + c.extra;
    return WithPngChunks(PngFromLayout(c.layout), Bytes(before.begin(), before.end()),
                         PngChunkBytes("zTXt", Raw("Note\0\0x\x9c\x03\0\0\0\0\x01")));
}

class Rewrites : public testing::TestWithParam<RewriteCase> {};

TEST_P(Rewrites, KeepTheLayoutAndTheChunksThatStillHold)
{
    const RewriteCase& c = GetParam();
    const Bytes original = Original(c);
    PngPicture picture;
    std::string error;
    ASSERT_TRUE(DecodePngRgba(original.data(), original.size(), &picture, &error)) << error;
    // Pixel 4 is the middle of the second row, and four bytes per pixel put it at offset 16.
    std::copy(c.edited.begin(), c.edited.end(), picture.rgba.begin() + 16);
    // One byte per pixel, nonzero where the picture was edited; it has to mark the same pixel 4.
    const Bytes changed = {0, 0, 0, 0, 1, 0};
    Bytes png;
    PngLayoutName from;
    PngLayoutName written;
    ASSERT_TRUE(RewritePng(original.data(), original.size(), picture.rgba.data(), changed.data(), &png, &from,
                           &written, &error))
        << error;
    // from describes the file that was read, written the one produced; they differ where the edit
    // no longer fits.
    EXPECT_EQ(from.colourType, c.layout.colourType);
    EXPECT_EQ(written.colourType, c.written.colourType);
    EXPECT_EQ(written.bitDepth, c.written.bitDepth);
    EXPECT_EQ(ChunkTypes(png), c.types);
    std::vector<PngChunk> chunks;
    ASSERT_TRUE(WalkPngChunks(png.data(), png.size(), &chunks));
    // The interlace method is the last of IHDR's 13 bytes, after 4 of width, 4 of height and 4
    // single-byte fields. rgb_interlaced therefore has to come out uninterlaced.
    EXPECT_EQ(chunks.front().data[12], 0) << "not interlaced";
    for (const PngChunk& chunk : chunks) {
        // These three may differ from the original's. Any other chunk, PLTE and tRNS included,
        // must occur whole in the original, with its length and CRC.
        const bool own = chunk.type == "IHDR" || chunk.type == "IDAT" || chunk.type == "IEND";
        EXPECT_TRUE(own || std::search(original.begin(), original.end(), chunk.whole, chunk.whole + chunk.size) !=
                               original.end())
            << chunk.type << " is the original's, byte for byte";
    }
    PngPicture back;
    ASSERT_TRUE(DecodePngRgba(png.data(), png.size(), &back, &error)) << error;
    // Compares all six pixels, so in the RGBA cases the colour under pixel 1's alpha of 0 has to
    // survive as well.
    EXPECT_EQ(back.rgba, picture.rgba);
}

std::vector<RewriteCase> RewriteCases()
{
    const Bytes rgba = {1, 2, 3, 255, 4, 5, 6, 0, 7, 8, 9, 128, 10, 11, 12, 255, 13, 14, 15, 255, 16, 17, 18, 255};
    const Bytes rgb = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
    PngLayout palette = Picture(3, {0, 1, 2, 3, 0, 1});
    palette.palette = {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255};
    // Entries 0 and 1 get alpha 0 and 128, and entries past the end of trns are opaque. The edit
    // 0, 255, 0, 255 is therefore entry 2 and the palette stays; 1, 1, 1, 255 is no entry and
    // forces RGBA.
    palette.trns = {0, 128};
    const std::string profile = Text(PngChunkBytes("iCCP", Raw("icc\0\0x\x9c\x03\0\0\0\0\x01")));
    const std::string phys = Text(PngChunkBytes("pHYs", Raw("\0\0\x0b\x13\0\0\x0b\x13\x01")));
    const Bytes grey = {10, 20, 30, 40, 50, 60};
    const std::vector<std::string> plain = {"IHDR", "gAMA", "pHYs", "IDAT", "zTXt", "IEND"};
    // An RGB picture needs RGBA once an alpha is below 255, here 7. Grey stays for 9, 9, 9 but not
    // for 9, 8, 9, and then iCCP goes too, since a profile for grey does not describe colour. A
    // palette is already colour, so its profile outlives the change to RGBA.
    return {
        {"rgba_kept", Picture(6, rgba), phys, {9, 9, 9, 9}, {6, 8}, plain},
        {"rgb_kept", Picture(2, rgb), phys, {9, 9, 9, 255}, {2, 8}, plain},
        {"rgb_turns_rgba", Picture(2, rgb), phys, {9, 9, 9, 7}, {6, 8}, plain},
        {"rgb_interlaced", Picture(2, rgb, true), phys, {9, 9, 9, 255}, {2, 8}, plain},
        {"palette_kept", palette, profile, {0, 255, 0, 255}, {3, 8},
         {"IHDR", "gAMA", "iCCP", "PLTE", "tRNS", "IDAT", "zTXt", "IEND"}},
        {"palette_turns_rgba", palette, profile, {1, 1, 1, 255}, {6, 8},
         {"IHDR", "gAMA", "iCCP", "IDAT", "zTXt", "IEND"}},
        {"grey_kept", Picture(0, grey), profile, {9, 9, 9, 255}, {0, 8},
         {"IHDR", "gAMA", "iCCP", "IDAT", "zTXt", "IEND"}},
        {"grey_turns_colour_without_its_profile", Picture(0, grey), profile, {9, 8, 9, 255}, {6, 8},
         {"IHDR", "gAMA", "IDAT", "zTXt", "IEND"}},
    };
}

INSTANTIATE_TEST_SUITE_P(Cases, Rewrites, testing::ValuesIn(RewriteCases()),
                         [](const testing::TestParamInfo<RewriteCase>& info) { return std::string(info.param.name); });

}  // namespace
