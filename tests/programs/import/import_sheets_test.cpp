// Frames put back into their sheets: each sheet keeps its colour type and
// bit depth where the new pixels fit it, transparent pixels keep the
// sheet's bytes, overlapping pieces and shared pixels go back as the export
// took them.  Containers from the tests' writer, exports from the built
// export, new sheets read back with libpng.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "support/container_records.h"
#include "support/png_read.h"
#include "support/tool_runner.h"
#include "writer/container_writer.h"
#include "writer/option_tables.h"
#include "writer/png_writer.h"

namespace {

// Builds containers that hold a single sheet, exports them, edits the PNG of animation 0's frame,
// imports that and looks at the sheet's record in the new container. The first half is a table of
// PNG layouts and checks how the new sheet is stored: colour type, bit depth and raw samples. The
// second half uses one RGBA sheet with differing frame records and checks which sheet pixels an
// edit reaches. Frames are written back as 8-bit RGBA whatever the sheet's layout is, so the
// import has to do the fitting.
constexpr uint32_t kSheet = 0x10;

// A 4x4 sheet in one frame "a" of one piece, the whole sheet; its frame
// pixel (1, 2) edited to `edited`.
struct LayoutCase {
    const char* name;
    PngLayout sheet;
    // Red, green, blue, alpha, in 8 bits even where the sheet has 2 or 16.
    std::array<unsigned char, 4> edited;
    int colourType;  // of the new sheet
    int bitDepth;
    Bytes samples;  // the new sheet's stored samples; empty: not checked
};

void PrintTo(const LayoutCase& c, std::ostream* out)
{
    *out << c.name;
}

// `rows` holds the samples as the PNG stores them, row after row without filter bytes. A palette
// and its transparency are set by the caller afterwards.
PngLayout Layout(int colourType, int bitDepth, Bytes rows)
{
    PngLayout layout;
    layout.width = 4;
    layout.height = 4;
    layout.colourType = colourType;
    layout.bitDepth = bitDepth;
    layout.rows = std::move(rows);
    return layout;
}

// 4x4 samples of `bytes` bytes each, sample k of pixel i being value(i, k).
template <typename Value>
Bytes Samples(int channels, int bytes, Value value)
{
    Bytes rows;
    for (int i = 0; i < 16; ++i) {
        for (int k = 0; k < channels; ++k) {
            const unsigned v = value(i, k);
            if (bytes == 2) {
                // PNG stores the high byte first: 0x1234 gives 0x12, then 0x34. Anything above 16
                // bits is cut off.
                rows.push_back(static_cast<unsigned char>(v >> 8));
            }
            rows.push_back(static_cast<unsigned char>(v & 0xFF));
        }
    }
    return rows;
}

// The stored samples with pixel 9, (1, 2), replaced.
Bytes WithPixel9(Bytes rows, int sampleBytes, const std::vector<unsigned>& pixel)
{
    // Pixel 9 is row 2, column 1 (2 * 4 + 1). For 16-bit RGB its samples begin at byte 9 * 3 * 2 =
    // 54. Depths below 8 bits do not fit this sum, so the 2-bit case spells its bytes out.
    const size_t at = 9 * pixel.size() * static_cast<size_t>(sampleBytes);
    for (size_t k = 0; k < pixel.size(); ++k) {
        if (sampleBytes == 2) {
            rows[at + 2 * k] = static_cast<unsigned char>(pixel[k] >> 8);
            rows[at + 2 * k + 1] = static_cast<unsigned char>(pixel[k] & 0xFF);
        } else {
            rows[at + k] = static_cast<unsigned char>(pixel[k]);
        }
    }
    return rows;
}

std::vector<LayoutCase> LayoutCases()
{
    std::vector<LayoutCase> cases;
    // The indices run 0, 1, 2, 3 in every row, so pixel 9 starts as entry 1.
    PngLayout palette = Layout(3, 8, Samples(1, 1, [](int i, int) { return i % 4; }));
    // Entries 0 to 3 are black, red, green and blue.
    palette.palette = {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255};
    // Entry 0 gets alpha 200 and entry 1 255; entries past the end of this list are opaque, as PNG
    // defines it.
    palette.trns = {200, 255};
    // Opaque green is entry 2, so one index changes and the palette stays.
    cases.push_back({"palette_kept", palette, {0, 255, 0, 255}, 3, 8, WithPixel9(palette.rows, 1, {2})});
    // Black matches entry 0 because the alpha of 200 matches too.
    cases.push_back({"palette_translucent_entry", palette, {0, 0, 0, 200}, 3, 8, WithPixel9(palette.rows, 1, {0})});
    // No entry is (7, 7, 7), so the sheet can no longer be stored with its palette.
    cases.push_back({"palette_new_colour_forces_rgba", palette, {7, 7, 7, 255}, 6, 8, {}});
    const PngLayout grey = Layout(0, 8, Samples(1, 1, [](int i, int) { return 10 * i; }));
    cases.push_back({"grey_kept", grey, {99, 99, 99, 255}, 0, 8, WithPixel9(grey.rows, 1, {99})});
    // Green differs from red and blue by one, which is enough to make the pixel no grey.
    cases.push_back({"grey_coloured_forces_rgba", grey, {99, 98, 99, 255}, 6, 8, {}});
    // 0x1B is 00 01 10 11 in bits: the four greys 0, 1, 2, 3 of one row in a single byte.
    PngLayout grey2 = Layout(0, 2, {0x1B, 0x1B, 0x1B, 0x1B});
    // Two-bit greys stand for 0, 85, 170 and 255, so 170 is exactly level 2. Row 2 turns from 00
    // 01 10 11 into 00 10 10 11, which is 0x2B.
    cases.push_back({"grey_2_bit_kept", grey2, {170, 170, 170, 255}, 0, 2, {0x1B, 0x1B, 0x2B, 0x1B}});
    const PngLayout rgb = Layout(2, 8, Samples(3, 1, [](int i, int k) { return 16 * i + k; }));
    cases.push_back({"rgb_kept", rgb, {1, 2, 3, 255}, 2, 8, WithPixel9(rgb.rows, 1, {1, 2, 3})});
    // Colour type 2 has no place for an alpha of 4.
    cases.push_back({"rgb_translucent_forces_rgba", rgb, {1, 2, 3, 4}, 6, 8, {}});
    const PngLayout rgba = Layout(6, 8, Samples(4, 1, [](int i, int k) { return 16 * i + k + 1; }));
    cases.push_back({"rgba_kept", rgba, {1, 2, 3, 4}, 6, 8, WithPixel9(rgba.rows, 1, {1, 2, 3, 4})});
    // High and low bytes differ, so a sheet taken through 8 bits and back would not match. For
    // pixels 14 and 15 the product passes 65535 and Samples keeps its low 16 bits.
    const auto deep = [](int i, int k) { return 0x1234u * static_cast<unsigned>(i + 1) + static_cast<unsigned>(k); };
    const PngLayout rgb16 = Layout(2, 16, Samples(3, 2, deep));
    // An 8-bit value v becomes v * 257 in 16 bits, which takes 255 to 65535: 1, 2, 3 become 257,
    // 514, 771. The other pixels keep their full 16 bits.
    cases.push_back({"rgb_16_bit_kept", rgb16, {1, 2, 3, 255}, 2, 16, WithPixel9(rgb16.rows, 2, {257, 514, 771})});
    const PngLayout grey16 = Layout(0, 16, Samples(1, 2, deep));
    // The pixel is still grey, so an alpha channel is added instead of going to RGBA (colour type
    // 4). The untouched pixels get the full alpha of 65535.
    cases.push_back({"grey_16_bit_adds_alpha", grey16, {5, 5, 5, 128}, 4, 16,
                     WithPixel9(Samples(2, 2, [&](int i, int k) { return k == 0 ? deep(i, 0) : 65535u; }), 2,
                                {5 * 257, 128 * 257})});
    return cases;
}

class SheetLayouts : public testing::TestWithParam<LayoutCase> {};

// Changes one pixel of a frame that shows the whole sheet, then checks the new sheet twice: as
// stored, and through a second export that must give the edited frame again.
TEST_P(SheetLayouts, AnEditedFrameKeepsTheSheetsLayoutWhereItsPixelsFit)
{
    const LayoutCase& c = GetParam();
    TempDir dir;
    const FrameRecord a{"a", 4, 4, {{0, 0, 0, 0, 4, 4}}};
    const Bytes original = BuildContainer({{"sheet.png", PngFromLayout(c.sheet)},
                                           {"-INDEX.OPT", IndexOpt({{kSheet, "a"}})},
                                           {"-ANIMS.OPT", AnimsOpt({{"a"}})},
                                           {"-IMAGES.OPT", ImagesOpt({{a}})}},
                                          kSheet);
    WriteBytes(dir.File("box.dat"), original);
    ASSERT_EQ(RunExport(dir.path(), {"-q", "--no-animations", "-o", "exp", "box.dat"}).status, 0);
    Pixels frame = PngPixels(dir.File("exp/00000000/00000000.png"), 4, 4);
    // Byte 36 is where pixel 9 of an RGBA frame begins.
    std::copy(c.edited.begin(), c.edited.end(), frame.begin() + 4 * 9);
    PngLayout edited = Layout(6, 8, frame);
    WriteBytes(dir.File("exp/00000000/00000000.png"), PngFromLayout(edited));

    const ToolResult run = RunImport(dir.path(), {"-q", "box.dat", "exp"});
    ASSERT_EQ(run.status, 0) << run.err;
    const Bytes sheet = RecordData(ReadFileBytes(dir.File("box.imported.dat")), kSheet);
    EXPECT_EQ(PngColourType(sheet), c.colourType);
    EXPECT_EQ(PngBitDepth(sheet), c.bitDepth);
    // The cases without samples are still covered by the last comparison, which looks at their
    // pixels.
    if (!c.samples.empty()) {
        EXPECT_EQ(StoredPngSamples(sheet), c.samples);
    }
    // The report says "kept" or "becomes" by what happened to the colour type; in no case here
    // does the bit depth change without it.
    const bool kept = c.colourType == c.sheet.colourType;
    EXPECT_NE(run.out.find(kept ? " kept\n" : " becomes "), std::string::npos) << run.out;
    // Only the sheet changed, and its export gives the edited frame.
    EXPECT_EQ(WithRecordData(original, kSheet, sheet), ReadFileBytes(dir.File("box.imported.dat")));
    ASSERT_EQ(RunExport(dir.path(), {"-q", "--no-animations", "-o", "again", "box.imported.dat"}).status, 0);
    EXPECT_EQ(PngPixels(dir.File("again/00000000/00000000.png"), 4, 4), frame);
}

INSTANTIATE_TEST_SUITE_P(Layouts, SheetLayouts, testing::ValuesIn(LayoutCases()),
                         [](const testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

// An RGBA sheet (x, y) = (16x + 1, 16y + 1, x + y, 200), with the colour
// (10, 20, 30) under a transparent first column.
PngLayout CountingSheet()
{
    Bytes rows;
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            // Outside the first column pixel values differ from place to place: (2, 3) is (33, 49,
            // 5, 200). A pixel put back in the wrong place therefore shows.
            const Bytes pixel = x == 0 ? Bytes{10, 20, 30, 0}
                                       : Bytes{static_cast<unsigned char>(16 * x + 1),
                                               static_cast<unsigned char>(16 * y + 1), static_cast<unsigned char>(x + y),
                                               200};
            rows.insert(rows.end(), pixel.begin(), pixel.end());
        }
    }
    return Layout(6, 8, rows);
}

struct Sprites {
    // Each frame becomes an animation of its own, numbered by its place here, so the first is
    // 00000000.
    std::vector<FrameRecord> frames;
    Bytes Container() const
    {
        std::vector<IndexOptEntry> index;
        std::vector<std::vector<std::string>> anims;
        for (const FrameRecord& frame : frames) {
            // The frame's name ties the three tables together: the index, the animations and the
            // images.
            index.push_back({kSheet, frame.name});
            anims.push_back({frame.name});
        }
        return BuildContainer({{"sheet.png", PngFromLayout(CountingSheet())},
                               {"-INDEX.OPT", IndexOpt(index)},
                               {"-ANIMS.OPT", AnimsOpt(anims)},
                               {"-IMAGES.OPT", ImagesOpt({frames})}},
                              kSheet);
    }
};

// Exports `sprites` in `dir` into exp/, lets `edit` change animation 0's
// frame, and imports it with `args` before the names.
ToolResult EditAndImport(const TempDir& dir, const Sprites& sprites, void (*edit)(Pixels*),
                         const std::vector<std::string>& args)
{
    WriteBytes(dir.File("box.dat"), sprites.Container());
    // --force lets a test call this again in the same directory; the new export also undoes the
    // earlier edit.
    EXPECT_EQ(RunExport(dir.path(), {"-q", "--force", "--no-animations", "-o", "exp", "box.dat"}).status, 0);
    // There must be at least one frame, and `edit` gets a picture of this frame's size.
    const FrameRecord& frame = sprites.frames.front();
    Pixels pixels = PngPixels(dir.File("exp/00000000/00000000.png"), frame.width, frame.height);
    edit(&pixels);
    WriteBytes(dir.File("exp/00000000/00000000.png"),
               PngFromLayout(PngLayout{frame.width, frame.height, 6, 8, false, {}, {}, pixels}));
    std::vector<std::string> argv = args;
    argv.insert(argv.end(), {"box.dat", "exp"});
    // The edited export stays in exp/, so a test can do a dry run here and then the real import
    // with RunImport.
    return RunImport(dir.path(), argv);
}

// The sheet as RGBA, whatever layout it is stored in, so that it can be compared with
// CountingSheet().rows.
Pixels NewSheet(const TempDir& dir)
{
    int width = 0;
    int height = 0;
    Pixels pixels;
    EXPECT_TRUE(ReadBackPngRgba(RecordData(ReadFileBytes(dir.File("box.imported.dat")), kSheet), &width, &height,
                                &pixels));
    return pixels;
}

// The four bytes of a pixel: [0] red, [1] green, [2] blue, [3] alpha. `width` is the picture's
// own, and no bounds are checked. The pointer holds until the vector is resized.
unsigned char* At(Pixels* pixels, int width, int x, int y)
{
    return pixels->data() + 4 * (y * width + x);
}

TEST(ImportFrames, TransparentPixelsWhoseColourTheEditorClearedKeepTheSheetsBytes)
{
    TempDir dir;
    const Sprites sprites{{{"a", 4, 4, {{0, 0, 0, 0, 4, 4}}}}};
    const ToolResult run = EditAndImport(dir, sprites, [](Pixels* frame) {
        for (int y = 0; y < 4; ++y) {
            // The first column was (10, 20, 30, 0) and becomes (0, 0, 0, 0). Nobody can see the
            // difference, so the sheet must keep its colour there.
            std::fill_n(At(frame, 4, 0, y), 4, 0);  // cleared, as editors save it
        }
        // A visible edit, so that there is a new sheet to look at.
        At(frame, 4, 2, 2)[0] = 99;
    }, {"-q"});
    ASSERT_EQ(run.status, 0) << run.err;
    Pixels expected = CountingSheet().rows;
    At(&expected, 4, 2, 2)[0] = 99;
    EXPECT_EQ(NewSheet(dir), expected);
}

TEST(ImportFrames, APixelOfOverlappingPiecesGoesBackToTheLaterPiecesSource)
{
    TempDir dir;
    // Frame pixel (1, 0) is sheet (1, 0) by the first piece and sheet (3, 3)
    // by the second, which wins.
    const Sprites sprites{{{"o", 2, 1, {{0, 0, 0, 0, 2, 1}, {1, 0, 3, 3, 1, 1}}}}};
    for (const char* threads : {"1", "2"}) {
        const ToolResult run = EditAndImport(dir, sprites, [](Pixels* frame) { At(frame, 2, 1, 0)[1] = 7; },
                                             {"-q", "--force", "-j", threads});
        ASSERT_EQ(run.status, 0) << run.err;
        Pixels expected = CountingSheet().rows;
        // The edit lands on sheet (3, 3). Sheet (1, 0) keeps its bytes, as the later piece hides
        // it in this frame.
        At(&expected, 4, 3, 3)[1] = 7;
        EXPECT_EQ(NewSheet(dir), expected);
        // Removed so that the next round cannot pass on the file of this one.
        std::remove(dir.File("box.imported.dat").c_str());
    }
}

TEST(ImportFrames, FramesSharingAChangedPixelShowItAndTheDryRunNamesThem)
{
    TempDir dir;
    // "a" and "b" share sheet pixel (2, 2); "c" shows sheet (3, 1) twice.
    const Sprites sprites{{{"a", 2, 2, {{0, 0, 1, 1, 2, 2}}},
                           {"b", 2, 2, {{0, 0, 2, 2, 2, 2}}},
                           {"c", 2, 1, {{0, 0, 3, 1, 1, 1}, {1, 0, 3, 1, 1, 1}}},
                           {"d", 1, 1, {{0, 0, 3, 3, 1, 1}}}}};
    const auto edit = [](Pixels* frame) {
        // The piece of "a" begins at sheet (1, 1), so its pixel (1, 1) is sheet (2, 2), which is
        // pixel (0, 0) of "b".
        At(frame, 2, 1, 1)[2] = 77;  // sheet (2, 2)
    };
    const ToolResult dry = EditAndImport(dir, sprites, edit, {"-q", "-n"});
    EXPECT_EQ(dry.status, 0) << dry.err;
    EXPECT_NE(dry.out.find("frame 00000001/00000000.png (b): shows the edit at 1 pixels it shares with an edited "
                           "frame\n"),
              std::string::npos)
        << dry.out;
    // "c" shows sheet (3, 1) and "d" (3, 3). Neither is the changed pixel, so they may not be
    // named, although "d" overlaps "b".
    EXPECT_EQ(dry.out.find("(c)"), std::string::npos) << dry.out;
    EXPECT_EQ(dry.out.find("(d)"), std::string::npos) << dry.out;
    EXPECT_NE(dry.out.find("morvane-import: would write box.imported.dat: 1 records changed"), std::string::npos);
    EXPECT_FALSE(FileExists(dir.File("box.imported.dat")));
    // The same edit, this time without -n; the dry run left exp/ as it was.
    ASSERT_EQ(RunImport(dir.path(), {"-q", "box.dat", "exp"}).status, 0);
    ASSERT_EQ(RunExport(dir.path(), {"-q", "--no-animations", "-o", "again", "box.imported.dat"}).status, 0);
    // Byte 2 is the blue of b's first pixel. The file of "b" was never edited; the change reaches
    // it through the sheet.
    EXPECT_EQ(PngPixels(dir.File("again/00000001/00000000.png"), 2, 2)[2], 77);
}

TEST(ImportFrames, AFrameShowingOneSheetPixelTwiceShowsTheEditAtBothPlaces)
{
    TempDir dir;
    const Sprites sprites{{{"c", 2, 1, {{0, 0, 3, 1, 1, 1}, {1, 0, 3, 1, 1, 1}}}}};
    // Just the left pixel is edited. The right one still has the old value of the same sheet
    // pixel, and that must not count as a conflict.
    const auto edit = [](Pixels* frame) { At(frame, 2, 0, 0)[0] = 5; };
    const ToolResult dry = EditAndImport(dir, sprites, edit, {"-q", "-n"});
    EXPECT_NE(dry.out.find("frame 00000000/00000000.png (c): shows its edit at 1 more pixels, where it shows a "
                           "changed sheet pixel again\n"),
              std::string::npos)
        << dry.out;
    ASSERT_EQ(RunImport(dir.path(), {"-q", "box.dat", "exp"}).status, 0);
    ASSERT_EQ(RunExport(dir.path(), {"-q", "--no-animations", "-o", "again", "box.imported.dat"}).status, 0);
    const Pixels again = PngPixels(dir.File("again/00000000/00000000.png"), 2, 1);
    EXPECT_EQ(again[0], 5);
    // Byte 4 is the red of the second pixel, which follows the edit of the first.
    EXPECT_EQ(again[4], 5);
}

}  // namespace
