// morvane-export's GIF files and atlases, end to end: a fixture of known
// frames exported by the built program, the GIF files decoded with giflib
// and played as a GIF player plays them, the atlases cut apart again with the
// rectangles their JSON gives.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/export_fixture.h"
#include "support/png_read.h"
#include "support/tool_runner.h"
#include "writer/container_writer.h"
#include "writer/option_tables.h"
#include "writer/png_writer.h"

namespace {

// A GIF file as a player shows it.
struct GifMovie {
    // The size of the GIF's logical screen, on which the frames are placed.
    int width = 0;
    int height = 0;
    int colours = 0;  // of the global palette
    // Taken from the extension blocks in front of the first image.
    bool loopsForever = false;
    // This flag and the next start true and are joined with && frame by frame, so one frame that
    // breaks the rule turns them false for the whole movie.
    bool framesCoverTheCanvas = true;
    bool framesWithinTheCanvas = true;
    // In hundredths of a second. This vector and the two below gain one entry a frame, so the same
    // index means the same frame in all three.
    std::vector<int> delays;
    // NO_TRANSPARENT_COLOR for a frame that has no transparent index.
    std::vector<int> transparentIndices;
    std::vector<Pixels> canvases;  // RGBA, transparent (0,0,0,0) where nothing shows
};

// A read position in bytes that it does not own: `bytes` must outlive the reading. `at` stays at
// or below the size, since ReadFromBytes advances it by no more than what is left.
struct GifSource {
    const Bytes* bytes;
    size_t at = 0;
};

// The read callback that giflib calls for its input. At the end of the bytes it returns a short
// count, which giflib takes as a failed read: with 10 bytes left and 256 asked for, it copies 10
// and returns 10, so a truncated file makes DGifSlurp fail.
int ReadFromBytes(GifFileType* file, GifByteType* to, int size)
{
    // UserData is the pointer that PlayGif passed to DGifOpen.
    auto* source = static_cast<GifSource*>(file->UserData);
    const size_t count = std::min(static_cast<size_t>(size), source->bytes->size() - source->at);
    std::memcpy(to, source->bytes->data() + source->at, count);
    source->at += count;
    return static_cast<int>(count);
}

// Looks for two neighbouring blocks: the application extension with its 11-byte identifier, and
// the data block after it. The loop stops one short of the end so that `next` exists, and an image
// with no blocks gives false.
bool IsEndlessLoop(const SavedImage& image)
{
    for (int i = 0; i + 1 < image.ExtensionBlockCount; ++i) {
        const ExtensionBlock& block = image.ExtensionBlocks[i];
        const ExtensionBlock& next = image.ExtensionBlocks[i + 1];
        // The data block holds a 1 and then the repeat count, low byte first; a count of 0 means
        // for ever, so a file that repeats three times gives false. The lengths are tested before
        // the bytes are read.
        if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 &&
            std::memcmp(block.Bytes, "NETSCAPE2.0", 11) == 0 && next.ByteCount == 3 && next.Bytes[0] == 1 &&
            next.Bytes[1] == 0 && next.Bytes[2] == 0) {
            return true;
        }
    }
    return false;
}

// Draws one frame's pixels that are not transparent onto the canvas; false
// when an index lies past the frame's colour map.
bool DrawGifFrame(const GifFileType* file, const SavedImage& image, const GraphicsControlBlock& control,
                  Pixels* canvas)
{
    const GifImageDesc& desc = image.ImageDesc;
    // A frame's own colour map takes precedence over the global one. PlayGif draws just when the
    // global map exists, so `map` is not null.
    const ColorMapObject* map = desc.ColorMap != nullptr ? desc.ColorMap : file->SColorMap;
    bool read = true;
    for (int y = 0; y < desc.Height; ++y) {
        for (int x = 0; x < desc.Width; ++x) {
            // The raster is packed to the frame's width and not the canvas's, hence the separate
            // cx and cy for the place on the canvas.
            const int index = image.RasterBits[y * desc.Width + x];
            const int cx = desc.Left + x;
            const int cy = desc.Top + y;
            // Transparent pixels leave what the canvas held, and pixels beyond its edge are
            // dropped, so nothing is written outside it. NO_TRANSPARENT_COLOR is negative and
            // matches no index.
            if (index == control.TransparentColor || cx >= file->SWidth || cy >= file->SHeight) {
                continue;
            }
            // Once false it stays false. The modulo below keeps the lookup inside the map even
            // then: index 20 in a map of 16 colours reads entry 4, and the frame is reported as
            // bad.
            read = read && index < map->ColorCount;
            const GifColorType colour = map->Colors[index % map->ColorCount];
            // Four bytes a pixel, row by row: on a canvas 6 wide, the pixel at 2,1 starts at byte
            // 4 * (1 * 6 + 2) = 32.
            unsigned char* to = canvas->data() + 4 * (cy * file->SWidth + cx);
            to[0] = colour.Red;
            to[1] = colour.Green;
            to[2] = colour.Blue;
            to[3] = 255;
        }
    }
    return read;
}

// The frame's disposal, as GIF players apply it: "restore to background"
// clears the frame's rectangle to transparent, "restore to previous" puts
// back what was there before it.
void DisposeGifFrame(const GifFileType* file, const GifImageDesc& desc, const GraphicsControlBlock& control,
                     const Pixels& before, Pixels* canvas)
{
    // The rectangle is clipped to the canvas, as in DrawGifFrame. With a disposal mode other than
    // the two handled below, the frame stays for the next one to be drawn over.
    for (int y = desc.Top; y < desc.Top + desc.Height && y < file->SHeight; ++y) {
        for (int x = desc.Left; x < desc.Left + desc.Width && x < file->SWidth; ++x) {
            unsigned char* pixel = canvas->data() + 4 * (y * file->SWidth + x);
            if (control.DisposalMode == DISPOSE_BACKGROUND) {
                std::fill(pixel, pixel + 4, 0);
            } else if (control.DisposalMode == DISPOSE_PREVIOUS) {
                // `before` is a copy of the canvas and so has its size; the byte offset of the
                // pixel holds in both.
                std::copy_n(before.data() + (pixel - canvas->data()), 4, pixel);
            }
        }
    }
}

// Decoded with giflib's DGifSlurp and played on a canvas that starts
// transparent, each frame's disposal applied as GIF players apply it.
bool PlayGif(const std::string& path, GifMovie* movie)
{
    const Bytes bytes = ReadFileBytes(path);
    // `bytes` and `source` live until the function returns, and so longer than the giflib handle
    // that reads through them.
    GifSource source{&bytes};
    int error = 0;
    GifFileType* file = DGifOpen(&source, ReadFromBytes, &error);
    if (file == nullptr) {
        return false;
    }
    // Evaluated from left to right: the map and the image count are meaningful once DGifSlurp has
    // read the whole file. The count above zero is what allows SavedImages[0] below.
    bool read = DGifSlurp(file) == GIF_OK && file->SColorMap != nullptr && file->ImageCount > 0;
    if (read) {
        movie->width = file->SWidth;
        movie->height = file->SHeight;
        movie->colours = file->SColorMap->ColorCount;
        movie->loopsForever = IsEndlessLoop(file->SavedImages[0]);
        // Zero bytes are transparent black, the state before the first frame; a 6 x 5 canvas takes
        // 120 bytes.
        Pixels canvas(static_cast<size_t>(4 * file->SWidth * file->SHeight), 0);
        for (int i = 0; i < file->ImageCount && read; ++i) {
            const SavedImage& image = file->SavedImages[i];
            const GifImageDesc& desc = image.ImageDesc;
            GraphicsControlBlock control{};
            // giflib first resets `control` to no delay and no transparent index, so a frame
            // without a graphics control extension plays as opaque, and the result of the call
            // need not be tested.
            DGifSavedExtensionToGCB(file, i, &control);
            movie->delays.push_back(control.DelayTime);
            movie->transparentIndices.push_back(control.TransparentColor);
            // Covering means exactly the canvas's rectangle; the flag below asks for a rectangle
            // that is not empty and does not stick out.
            movie->framesCoverTheCanvas = movie->framesCoverTheCanvas && desc.Left == 0 && desc.Top == 0 &&
                                          desc.Width == file->SWidth && desc.Height == file->SHeight;
            movie->framesWithinTheCanvas = movie->framesWithinTheCanvas && desc.Width > 0 && desc.Height > 0 &&
                                           desc.Left + desc.Width <= file->SWidth &&
                                           desc.Top + desc.Height <= file->SHeight;
            // Copied before the frame is drawn, because "restore to previous" needs the canvas
            // without it.
            const Pixels before = canvas;
            read = DrawGifFrame(file, image, control, &canvas);
            // The canvas is kept between drawing and disposal, which is when a viewer sees it.
            // After the disposal, a frame that clears itself would be recorded as empty.
            movie->canvases.push_back(canvas);
            DisposeGifFrame(file, desc, control, before, &canvas);
        }
    }
    // Reached after a failed read too, so the handle is released on both ways out; the canvases
    // are copies and do not depend on it.
    DGifCloseFile(file, &error);
    return read;
}

// What a GIF frame must show: the frame at the top left of the canvas, a
// pixel of alpha 128 or more opaque and the others transparent; beyond the
// frame transparent, or black when `opaque`.
Pixels ExpectedCanvas(const Pixels& frame, int width, int height, int canvasWidth, int canvasHeight, bool opaque)
{
    Pixels canvas(static_cast<size_t>(4 * canvasWidth * canvasHeight), 0);
    for (int y = 0; y < canvasHeight; ++y) {
        for (int x = 0; x < canvasWidth; ++x) {
            unsigned char* to = canvas.data() + 4 * (y * canvasWidth + x);
            if (x < width && y < height) {
                const unsigned char* from = frame.data() + 4 * (y * width + x);
                // Alpha 127 leaves the four zero bytes and alpha 128 becomes 255. This holds with
                // `opaque` as well, which affects just the area beyond the frame.
                if (from[3] >= 128) {
                    std::copy_n(from, 3, to);
                    to[3] = 255;
                }
            } else if (opaque) {
                // The colour bytes are zero already, so setting alpha alone gives black.
                to[3] = 255;
            }
        }
    }
    return canvas;
}

// How far a canvas shown is from the one expected: the largest difference
// of one channel, or 256 when a pixel is transparent in one and not in the
// other, and the mean difference of the channels of opaque pixels.
struct Difference {
    int largest = 0;
    double mean = 0;
};

// Alpha is compared just as zero or not zero, and pixels that are transparent in both add nothing.
// For one opaque pixel, 10,20,30 against 12,20,27 gives a largest difference of 3 and a mean of 5
// / 3.
Difference Compare(const Pixels& shown, const Pixels& expected)
{
    // 256 is one more than two bytes can differ, so it marks a mismatch of size or transparency
    // and fails whatever limit a test sets below it.
    if (shown.size() != expected.size()) {
        return {256, 256};
    }
    Difference difference;
    double sum = 0;
    size_t channels = 0;
    for (size_t i = 0; i + 3 < shown.size(); i += 4) {
        if ((shown[i + 3] == 0) != (expected[i + 3] == 0)) {
            return {256, 256};
        }
        for (size_t k = 0; k < 3 && expected[i + 3] != 0; ++k) {
            // The bytes are widened to int before the subtraction, so 10 - 250 gives -240 and then
            // 240, without wrapping.
            const int one = std::abs(shown[i + k] - expected[i + k]);
            difference.largest = std::max(difference.largest, one);
            sum += one;
            ++channels;
        }
    }
    // With no opaque pixel there is nothing to divide by; two wholly transparent pictures count as
    // equal.
    difference.mean = channels == 0 ? 0 : sum / static_cast<double>(channels);
    return difference;
}

// One export of the fixture. `opaque` decides three expectations: whether the frames cover the
// canvas, whether they have a transparent index, and whether the canvas beyond a smaller frame is
// black.
struct GifCase {
    const char* name;
    std::vector<std::string> options;
    bool opaque;
    // 100 / fps rounded to the nearest: 6 fps gives 16.67, so 17, and 3 fps gives 33.33, so 33.
    int delay;  // hundredths of a second
};

// Plays the exported GIF and compares each canvas with the PNG file of the same frame. The three
// frames shrink from 6 x 5 to 5 x 4 and 2 x 2, so a frame that was not cleared would show around
// the next one.
TEST(ExportGif, FramesPlayAsThemselvesWithNothingOfTheFrameBefore)
{
    const GifCase cases[] = {
        {"transparent_at_10_fps", {"--gif"}, false, 10},
        {"six_fps_rounds_up", {"--gif", "--fps", "6"}, false, 17},
        {"opaque_at_3_fps", {"--gif", "--opaque", "--fps", "3"}, true, 33},
    };
    const GifAtlasFixture fixture;
    const FrameRecord* frames[] = {&fixture.walk0, &fixture.walk1, &fixture.walk2};
    for (const GifCase& test : cases) {
        SCOPED_TRACE(test.name);
        TempDir dir;
        const ToolResult run = ExportFixture(dir, test.options);
        ASSERT_EQ(run.status, 0) << run.err;
        GifMovie movie;
        ASSERT_TRUE(PlayGif(dir.File("out/00000000.gif"), &movie));
        EXPECT_EQ(movie.width, 6);
        EXPECT_EQ(movie.height, 5);
        EXPECT_LE(movie.colours, 256);
        EXPECT_TRUE(movie.loopsForever);
        // Transparent GIFs draw each frame only where it is opaque; opaque
        // ones cover the canvas.
        EXPECT_TRUE(movie.framesWithinTheCanvas);
        // The flag holds for the frames together, so for the transparent cases it says that at
        // least one frame is smaller than the canvas.
        EXPECT_EQ(movie.framesCoverTheCanvas, test.opaque);
        EXPECT_EQ(movie.delays, std::vector<int>(3, test.delay));
        // Asserted because the loop indexes the canvases and the transparent indices up to 2.
        ASSERT_EQ(movie.canvases.size(), 3U);
        for (size_t i = 0; i < 3; ++i) {
            SCOPED_TRACE(frames[i]->name);
            if (test.opaque) {
                EXPECT_EQ(movie.transparentIndices[i], NO_TRANSPARENT_COLOR);
            } else {
                EXPECT_GE(movie.transparentIndices[i], 0);
            }
            const int width = frames[i]->width;
            const int height = frames[i]->height;
            // One digit after seven zeros makes the eight-digit name, which holds for fewer than
            // ten frames.
            const Pixels png = PngPixels(dir.File("out/00000000/0000000" + std::to_string(i) + ".png"), width, height);
            // 32 colours: the palette holds each exactly.  Frames 1 and 2
            // are transparent where the frame before was opaque.
            EXPECT_EQ(Compare(movie.canvases[i], ExpectedCanvas(png, width, height, 6, 5, test.opaque)).largest, 0);
        }
    }
}

// Forces the palette to approximate, where the fixture's few colours fit exactly, and bounds both
// the worst channel and the mean.
TEST(ExportGif, ManyColoursStayWithinThePaletteError)
{
    // 1,024 colours, more than a palette holds: a smooth ramp in both
    // directions, and its mirror image as the second frame.
    PngLayout sheet;
    sheet.width = 64;
    sheet.height = 32;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 64; ++x) {
            // Counts up and down again: column 31 gives 31, column 32 gives 31 and column 63 gives
            // 0, so the right half mirrors the left.
            const int u = x < 32 ? x : 63 - x;
            // The largest values are 8 * 31 = 248 and 4 * (31 + 31) = 248, so no channel overflows
            // its byte. Each pair of u and y gives a colour of its own, 32 * 32 = 1,024 in all.
            const unsigned char pixel[4] = {static_cast<unsigned char>(8 * u), static_cast<unsigned char>(8 * y),
                                            static_cast<unsigned char>(4 * (u + y)), 255};
            sheet.rows.insert(sheet.rows.end(), pixel, pixel + 4);
        }
    }
    const FrameRecord first{"a", 32, 32, {{0, 0, 0, 0, 32, 32}}};
    // The piece gives its place in the frame, its place in the sheet and its size: here the right
    // half of the sheet, from column 32, goes to the frame's top left.
    const FrameRecord second{"b", 32, 32, {{0, 0, 32, 0, 32, 32}}};
    TempDir dir;
    // The names a and b stand in all three tables; the animation lists a before b, so canvas 0 is
    // the ramp and canvas 1 its mirror image.
    ASSERT_TRUE(WriteBytesToFile(dir.File("c.dat"), BuildContainer({{"s.png", PngFromLayout(sheet)},
                                                                     {"-INDEX.OPT", IndexOpt({{0x10, "a"}, {0x10, "b"}})},
                                                                     {"-ANIMS.OPT", AnimsOpt({{"a", "b"}})},
                                                                     {"-IMAGES.OPT", ImagesOpt({{first, second}})}})));
    ASSERT_EQ(RunExport(dir.path(), {"-q", "--gif", "-o", "out", "c.dat"}).status, 0);
    GifMovie movie;
    ASSERT_TRUE(PlayGif(dir.File("out/00000000.gif"), &movie));
    ASSERT_EQ(movie.canvases.size(), 2U);
    for (size_t i = 0; i < 2; ++i) {
        const Pixels png = PngPixels(dir.File("out/00000000/0000000" + std::to_string(i) + ".png"), 32, 32);
        // 255 colours for 1,024, which lie 4 to 8 apart: each pixel within
        // three steps of 8, and on average within a little more than half of
        // one (a palette colour for each 2 x 2 block of the ramp would be 4).
        const Difference difference = Compare(movie.canvases[i], ExpectedCanvas(png, 32, 32, 32, 32, false));
        EXPECT_LE(difference.largest, 24) << i;
        EXPECT_LE(difference.mean, 5.0) << i;
    }
}

// One frame's entry of an atlas's JSON, in either layout.
struct AtlasEntry {
    std::string key;  // "filename", or the key of the hash layout
    // The rectangle inside the atlas picture.
    int x = 0, y = 0, w = 0, h = 0;
    bool trimmed = false;
    // Where that rectangle lies inside the untrimmed frame, whose size is sourceW by sourceH.
    int trimX = 0, trimY = 0, trimW = 0, trimH = 0;
    int sourceW = 0, sourceH = 0;
    // In milliseconds.
    int duration = 0;
};

// The frame entries, one a line in both layouts: the key (the first quoted
// string of the line, or the value of "filename"), then the fields.
std::vector<AtlasEntry> AtlasEntries(const std::string& json)
{
    // Works on the exporter's own line layout and is no general JSON reader: it relies on an entry
    // standing on one line, with its fields in a fixed order and spelling.
    std::vector<AtlasEntry> entries;
    size_t start = 0;
    while (start < json.size()) {
        size_t end = json.find('\n', start);
        // A last line without a newline ends at the end of the text; `start` then passes the size
        // and the loop stops.
        end = end == std::string::npos ? json.size() : end;
        const std::string line = json.substr(start, end - start);
        start = end + 1;
        // The closing quote in the pattern keeps out "frames" and "frameTags", so the opening line
        // and the meta lines are skipped.
        const size_t fields = line.find("\"frame\": {");
        if (fields == std::string::npos) {
            continue;
        }
        const size_t filename = line.find("\"filename\": \"");
        // Twelve characters after the start of the match is the quote that opens the value, so
        // `open` points at an opening quote in both layouts. The key runs to the next quote, so a
        // key is taken to hold none.
        const size_t open = filename != std::string::npos ? filename + 12 : line.find('"');
        const size_t close = line.find('"', open + 1);
        AtlasEntry entry;
        entry.key = line.substr(open + 1, close - open - 1);
        // The scan stores at most five letters, enough for "false", and a terminating zero.
        char trimmed[8] = {};
        // Twelve values are stored when the line matches: four for the rectangle, the trimmed
        // word, four for the place in the source, two for its size, and the duration. A changed
        // key or order stops the scan early and lowers the count.
        const int read = std::sscanf(
            line.c_str() + fields,
            "\"frame\": {\"x\": %d, \"y\": %d, \"w\": %d, \"h\": %d}, \"rotated\": false, \"trimmed\": %5[a-z], "
            "\"spriteSourceSize\": {\"x\": %d, \"y\": %d, \"w\": %d, \"h\": %d}, \"sourceSize\": {\"w\": %d, \"h\": %d}, "
            "\"duration\": %d}",
            &entry.x, &entry.y, &entry.w, &entry.h, trimmed, &entry.trimX, &entry.trimY, &entry.trimW, &entry.trimH,
            &entry.sourceW, &entry.sourceH, &entry.duration);
        // EXPECT and not ASSERT, because googletest's ASSERT macros cannot be used in a function
        // that returns a value.
        EXPECT_EQ(read, 12) << line;
        entry.trimmed = std::string(trimmed) == "true";
        entries.push_back(entry);
    }
    return entries;
}

// The frame made again from the atlas: its rectangle cut out and placed at
// spriteSourceSize on a transparent picture of sourceSize.
Pixels FrameFromAtlas(const Pixels& atlas, int atlasWidth, const AtlasEntry& entry)
{
    // Does no bounds checks of its own: the caller must first make sure that the rectangle lies
    // inside the atlas and inside the source size.
    Pixels frame(static_cast<size_t>(4 * entry.sourceW * entry.sourceH), 0);
    for (int y = 0; y < entry.h; ++y) {
        // Copies row by row. For walk0, kept as 4 x 3 at 1,1 of a 6 x 5 frame, the first row of 16
        // bytes goes to byte 4 * (1 * 6 + 1) = 28.
        std::copy_n(atlas.begin() + 4 * ((entry.y + y) * atlasWidth + entry.x), 4 * entry.w,
                    frame.begin() + 4 * ((entry.trimY + y) * entry.sourceW + entry.trimX));
    }
    return frame;
}

struct AtlasCase {
    const char* name;
    std::vector<std::string> options;
    // spriteSourceSize of walk0, walk1 and walk2, and the keys of ffffffff.
    std::vector<std::vector<int>> kept;
    // In frame order, for the second animation.
    std::vector<std::string> lostKeys;
};

// Cuts both atlases of a run apart and compares each rebuilt frame with its PNG file, so a wrong
// position, a wrong offset or a visible pixel lost by trimming would show.
TEST(ExportAtlas, EveryFrameComesBackExactlyInBothLayouts)
{
    // As x, y, width and height: walk0 loses a border of one pixel on each side, 6 x 5 to 4 x 3,
    // while walk1 and walk2 lose just right columns and bottom rows.
    const std::vector<std::vector<int>> trimmed{{1, 1, 4, 3}, {0, 0, 4, 2}, {0, 0, 1, 1}};
    // The third frame is itself called "dup#2", as the array layout shows. In the hash layout that
    // name is therefore taken, and the second "dup" becomes "dup#3".
    const AtlasCase cases[] = {
        {"array", {"--atlas"}, trimmed, {"dup", "dup", "dup#2"}},
        // Two frames named "dup": the second takes the first free "dup#N".
        {"hash", {"--atlas-layout", "hash"}, trimmed, {"dup", "dup#3", "dup#2"}},
        // Opaque frames have no empty border.
        {"opaque", {"--atlas", "--opaque"}, {{0, 0, 6, 5}, {0, 0, 5, 4}, {0, 0, 2, 2}}, {"dup", "dup", "dup#2"}},
    };
    for (const AtlasCase& test : cases) {
        SCOPED_TRACE(test.name);
        TempDir dir;
        const ToolResult run = ExportFixture(dir, test.options);
        ASSERT_EQ(run.status, 0) << run.err;
        for (const char* animation : {"00000000", "ffffffff"}) {
            SCOPED_TRACE(animation);
            const std::string base = dir.File("out/") + animation;
            const std::string json = ReadFileText(base + ".atlas.json");
            int atlasWidth = 0;
            int atlasHeight = 0;
            Pixels atlas;
            ASSERT_TRUE(ReadPngRgba(base + ".atlas.png", &atlasWidth, &atlasHeight, &atlas));
            // The size written in the JSON must be that of the decoded picture, since readers cut
            // by it.
            EXPECT_NE(json.find("\"image\": \"" + std::string(animation) + ".atlas.png\", \"format\": \"RGBA8888\", "
                                "\"size\": {\"w\": " + std::to_string(atlasWidth) +
                                ", \"h\": " + std::to_string(atlasHeight) + "}"),
                      std::string::npos)
                << json;
            const std::vector<AtlasEntry> entries = AtlasEntries(json);
            // `kept` and `lostKeys` are indexed with i below and hold three entries.
            ASSERT_EQ(entries.size(), 3U) << json;
            for (size_t i = 0; i < entries.size(); ++i) {
                const AtlasEntry& entry = entries[i];
                SCOPED_TRACE(entry.key);
                // These four limits are what FrameFromAtlas relies on; beyond them its copies
                // would run outside the pixel buffers.
                ASSERT_LE(entry.x + entry.w, atlasWidth);
                ASSERT_LE(entry.y + entry.h, atlasHeight);
                ASSERT_LE(entry.trimX + entry.w, entry.sourceW);
                ASSERT_LE(entry.trimY + entry.h, entry.sourceH);
                EXPECT_EQ(entry.w, entry.trimW);
                EXPECT_EQ(entry.h, entry.trimH);
                // An entry counts as trimmed when either dimension is smaller than the source's,
                // and must not say so when both are equal.
                EXPECT_EQ(entry.trimmed, entry.w != entry.sourceW || entry.h != entry.sourceH);
                // Without --fps a frame lasts 100 ms.
                EXPECT_EQ(entry.duration, 100);
                const std::string frameFile = dir.File("out/") + animation + "/0000000" + std::to_string(i) + ".png";
                // The PNG file is picked by i, so this also checks that the entries follow the
                // order of the frames, in the hash layout too.
                EXPECT_EQ(FrameFromAtlas(atlas, atlasWidth, entry), PngPixels(frameFile, entry.sourceW, entry.sourceH));
                if (std::string(animation) == "00000000") {
                    EXPECT_EQ(entry.key, "walk" + std::to_string(i));
                    EXPECT_EQ((std::vector<int>{entry.trimX, entry.trimY, entry.w, entry.h}), test.kept[i]);
                } else {
                    EXPECT_EQ(entry.key, test.lostKeys[i]);
                }
            }
        }
    }
}

// Fixes the whole text, including line breaks and key order, which AtlasEntries depends on. The
// three 1 x 1 frames stand in one column at y 0, 1 and 2, hence an atlas of 1 x 3.
TEST(ExportAtlas, JsonNamesTheAtlasAndSpansTheAnimationWithOneTag)
{
    TempDir dir;
    ASSERT_EQ(ExportFixture(dir, {"--atlas-layout", "hash"}).status, 0);
    EXPECT_EQ(ReadFileText(dir.File("out/ffffffff.atlas.json")),
              "{\"frames\": {\n"
              "  \"dup\": {\"frame\": {\"x\": 0, \"y\": 0, \"w\": 1, \"h\": 1}, \"rotated\": false, \"trimmed\": false, "
              "\"spriteSourceSize\": {\"x\": 0, \"y\": 0, \"w\": 1, \"h\": 1}, \"sourceSize\": {\"w\": 1, \"h\": 1}, "
              "\"duration\": 100},\n"
              "  \"dup#3\": {\"frame\": {\"x\": 0, \"y\": 1, \"w\": 1, \"h\": 1}, \"rotated\": false, \"trimmed\": false, "
              "\"spriteSourceSize\": {\"x\": 0, \"y\": 0, \"w\": 1, \"h\": 1}, \"sourceSize\": {\"w\": 1, \"h\": 1}, "
              "\"duration\": 100},\n"
              "  \"dup#2\": {\"frame\": {\"x\": 0, \"y\": 2, \"w\": 1, \"h\": 1}, \"rotated\": false, \"trimmed\": false, "
              "\"spriteSourceSize\": {\"x\": 0, \"y\": 0, \"w\": 1, \"h\": 1}, \"sourceSize\": {\"w\": 1, \"h\": 1}, "
              "\"duration\": 100}},\n"
              " \"meta\": {\"app\": \"morvane-export\", \"version\": \"" MORVANE_VERSION "\", "
              "\"image\": \"ffffffff.atlas.png\", \"format\": \"RGBA8888\", \"size\": {\"w\": 1, \"h\": 3}, "
              "\"scale\": \"1\",\n"
              "  \"frameTags\": [{\"name\": \"dup\", \"from\": 0, \"to\": 2, \"direction\": \"forward\"}]}}\n");
}

// One width on either side of the limit. `status` is the exit status, and `atlas` says whether the
// first animation gets its atlas files and their manifest keys.
struct FitCase {
    const char* name;
    int width;  // of the one frame, opaque at both ends
    int status;
    bool atlas;
};

// The first animation holds the wide frame and the second a 1 x 1 frame, so the test sees both
// what the refused atlas leaves of its own animation and that the other one still gets its atlas.
TEST(ExportAtlas, AnAnimationThatCannotFitIsAProblemAndItsOtherFilesStay)
{
    const FitCase cases[] = {
        {"widest_that_fits", 8192, 0, true},
        {"one_pixel_too_wide", 8193, 2, false},
    };
    for (const FitCase& test : cases) {
        SCOPED_TRACE(test.name);
        // Two pieces of one pixel, both from the sheet's corner, at the first and the last column.
        // With both ends opaque, trimming cannot make the frame narrower than `width`.
        const FrameRecord wide{"wide", test.width, 1, {{0, 0, 0, 0, 1, 1}, {test.width - 1, 0, 0, 0, 1, 1}}};
        const FrameRecord other{"other", 1, 1, {{0, 0, 0, 0, 1, 1}}};
        TempDir dir;
        ASSERT_TRUE(WriteBytesToFile(dir.File("c.dat"),
                                     BuildContainer({{"s.png", PngFromLayout(FixtureSheet())},
                                                     {"-INDEX.OPT", IndexOpt({{0x10, "wide"}, {0x10, "other"}})},
                                                     {"-ANIMS.OPT", AnimsOpt({{"wide"}, {"other"}})},
                                                     {"-IMAGES.OPT", ImagesOpt({{wide, other}})}})));
        const ToolResult run = RunExport(dir.path(), {"-q", "--all", "-o", "out", "c.dat"});
        EXPECT_EQ(run.status, test.status);
        // The refusal is the one message on standard error, and names the container and the
        // animation; when the atlas fits, nothing is printed.
        EXPECT_EQ(run.err, test.atlas ? std::string()
                                      : "morvane-export: c.dat: animation 00000000: no atlas: the trimmed frames do "
                                        "not fit into one picture of 8192 x 8192 pixels\n");
        // The first three belong to the animation whose atlas may fail, the last two to the other
        // one; they are expected in both cases.
        for (const char* file : {"00000000/00000000.png", "00000000.webp", "00000000.gif", "00000001.atlas.png",
                                 "00000001.atlas.json"}) {
            EXPECT_TRUE(FileExists(dir.File("out/") + file)) << file;
        }
        EXPECT_EQ(FileExists(dir.File("out/00000000.atlas.png")), test.atlas);
        EXPECT_EQ(FileExists(dir.File("out/00000000.atlas.json")), test.atlas);
        const std::string json = ReadFileText(dir.File("out/manifest.json"));
        const std::string files = "\"webp\": \"00000000.webp\", \"gif\": \"00000000.gif\"";
        const std::string atlas = ", \"atlas\": \"00000000.atlas.png\", \"atlas_json\": \"00000000.atlas.json\"";
        // Looks for the keys as one unbroken run, so without an atlas "aseprite" must follow "gif"
        // directly, with no empty atlas key between them.
        EXPECT_NE(json.find(files + (test.atlas ? atlas : std::string()) + ", \"aseprite\": \"00000000.aseprite\", \"width\": " +
                            std::to_string(test.width) + ", \"height\": 1,"),
                  std::string::npos)
            << json;
        if (!test.atlas) {
            // The same problem is also recorded in the manifest, under the animation it concerns.
            EXPECT_NE(json.find("{\"item\": \"animation 00000000\", \"message\": \"no atlas: "), std::string::npos);
        }
    }
}

struct OutputsCase {
    const char* name;
    std::vector<std::string> options;
    // Compared in order with what ListDirectory returns, so the names are written in alphabetical
    // order.
    std::vector<std::string> files;  // of animation 0 beside its directory
};

// The WebP file is written by default and stays beside the others until --no-animations takes it
// away, also after --all. An option that needs the atlas, such as --atlas-layout, turns it on by
// itself.
TEST(ExportOptions, EachOutputIsWrittenWhenAskedFor)
{
    const OutputsCase cases[] = {
        {"default", {}, {"00000000.webp"}},
        {"gif", {"--gif"}, {"00000000.gif", "00000000.webp"}},
        {"atlas", {"--atlas"}, {"00000000.atlas.json", "00000000.atlas.png", "00000000.webp"}},
        {"layout_implies_atlas", {"--atlas-layout", "array"}, {"00000000.atlas.json", "00000000.atlas.png", "00000000.webp"}},
        {"aseprite", {"--aseprite"}, {"00000000.aseprite", "00000000.webp"}},
        {"godot_implies_atlas", {"--godot"}, {"00000000.atlas.json", "00000000.atlas.png", "00000000.webp"}},
        {"godot3_implies_atlas", {"--godot3"}, {"00000000.atlas.json", "00000000.atlas.png", "00000000.webp"}},
        {"all", {"--all"},
         {"00000000.aseprite", "00000000.atlas.json", "00000000.atlas.png", "00000000.gif", "00000000.webp"}},
        {"all_then_no_webp", {"--all", "--no-animations"},
         {"00000000.aseprite", "00000000.atlas.json", "00000000.atlas.png", "00000000.gif"}},
        {"none", {"--no-animations"}, {}},
    };
    for (const OutputsCase& test : cases) {
        SCOPED_TRACE(test.name);
        TempDir dir;
        ASSERT_EQ(ExportFixture(dir, test.options).status, 0);
        std::vector<std::string> files;
        for (const std::string& name : ListDirectory(dir.File("out"))) {
            // True when the name starts with the prefix. The dot leaves out the directory 00000000
            // itself, and the manifest and the other animation's files do not match either.
            if (name.rfind("00000000.", 0) == 0) {
                files.push_back(name);
            }
        }
        EXPECT_EQ(files, test.files);
    }
    TempDir dir;
    const ToolResult run = ExportFixture(dir, {"--atlas-layout", "grid"});
    // A bad option value ends with 1, unlike the 2 of a run that wrote its files but met a
    // problem.
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "morvane-export: --atlas-layout takes array or hash (see --help)\n");
}

}  // namespace
