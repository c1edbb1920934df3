// morvane-export end to end: containers built by the tests' writer, exported
// by the built program, its files read back with libpng and libwebp.
#include <gtest/gtest.h>
#include <webp/demux.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "common/content_hash.h"
#include "export/export_run.h"
#include "support/counting_sheet.h"
#include "support/png_read.h"
#include "support/tool_runner.h"
#include "writer/container_writer.h"
#include "writer/option_tables.h"
#include "writer/png_writer.h"

namespace {

// Alpha rising from 100 by 10 a column, so that no pixel is opaque.
unsigned char RisingAlpha(int x)
{
    return static_cast<unsigned char>(100 + 10 * x);
}

// What a frame must hold: each piece copied whole where it lies inside both
// pictures, the later one winning, (0,0,0,0) elsewhere.  Pixel by pixel, the
// plainest way there is.
Pixels ReferenceFrame(const PngLayout& sheet, const FrameRecord& frame)
{
    Pixels out(static_cast<size_t>(4 * frame.width * frame.height), 0);
    for (const PieceRecord& piece : frame.pieces) {
        for (int r = 0; r < piece.height; ++r) {
            for (int c = 0; c < piece.width; ++c) {
                const int dx = piece.destX + c;
                const int dy = piece.destY + r;
                const int sx = piece.sourceX + c;
                const int sy = piece.sourceY + r;
                if (dx < 0 || dy < 0 || dx >= frame.width || dy >= frame.height || sx < 0 || sy < 0 ||
                    sx >= sheet.width || sy >= sheet.height) {
                    continue;
                }
                for (int k = 0; k < 4; ++k) {
                    out[static_cast<size_t>(4 * (dy * frame.width + dx) + k)] =
                        sheet.rows[static_cast<size_t>(4 * (sy * sheet.width + sx) + k)];
                }
            }
        }
    }
    return out;
}

// The frames of an animated WebP as libwebp's demuxer shows them, canvas by
// canvas.
std::vector<Pixels> WebpCanvases(const std::string& path, int* width, int* height)
{
    const Bytes bytes = ReadFileBytes(path);
    WebPData data{bytes.data(), bytes.size()};
    WebPAnimDecoderOptions options;
    WebPAnimDecoderOptionsInit(&options);
    options.color_mode = MODE_RGBA;
    WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, &options);
    std::vector<Pixels> canvases;
    if (decoder == nullptr) {
        return canvases;
    }
    WebPAnimInfo info;
    WebPAnimDecoderGetInfo(decoder, &info);
    *width = static_cast<int>(info.canvas_width);
    *height = static_cast<int>(info.canvas_height);
    while (WebPAnimDecoderHasMoreFrames(decoder)) {
        uint8_t* canvas = nullptr;
        int timestamp = 0;
        if (!WebPAnimDecoderGetNext(decoder, &canvas, &timestamp)) {
            break;
        }
        canvases.emplace_back(canvas, canvas + 4 * info.canvas_width * info.canvas_height);
    }
    WebPAnimDecoderDelete(decoder);
    return canvases;
}

// `frame` at the top left of a transparent canvas.
Pixels OnCanvas(const Pixels& frame, int width, int height, int canvasWidth, int canvasHeight)
{
    Pixels canvas(static_cast<size_t>(4 * canvasWidth * canvasHeight), 0);
    for (int y = 0; y < height; ++y) {
        std::copy_n(frame.begin() + 4 * y * width, 4 * width, canvas.begin() + 4 * y * canvasWidth);
    }
    return canvas;
}

// The sprite fixture: a 4x4 sheet (record 0x10), one animation "walk" of
// two frames, two frames no animation holds, one sheetless, one frame no
// index entry holds and one that lands on a taken place.
struct SpriteFixture {
    PngLayout sheet = CountingSheet(4, 4, RisingAlpha);
    FrameRecord walk0{"walk0", 3, 3, {{-1, 0, 0, 0, 3, 2}, {1, 1, 2, 2, 4, 4}, {0, 0, 3, 3, 1, 1}}};
    FrameRecord walk1{"walk1", 2, 2, {{0, 0, 1, 1, 2, 2}}};
    FrameRecord lostA{"lost_a", 2, 1, {{0, 0, 3, 0, 2, 1}}};
    FrameRecord lostB{"lost_b", 1, 1, {{0, 0, 0, 0, 1, 1}}};
    FrameRecord ghost{"ghost", 1, 1, {}};
    FrameRecord walk1Again{"walk1", 1, 1, {}};

    Bytes Container() const
    {
        return BuildContainer({{"sheet.png", PngFromLayout(sheet)},
                               {"-INDEX.OPT", IndexOpt({{0x10, "walk0"}, {0x10, "walk1"}, {0x10, "lost_a"}, {0, "lost_b"}})},
                               {"-ANIMS.OPT", AnimsOpt({{"walk0", "WALK1"}})},
                               {"-IMAGES.OPT", ImagesOpt({{walk0, lostA, ghost}, {walk1, lostB, walk1Again}})},
                               {"notes\\readme.txt", {'h', 'i'}}});
    }
};

// The fixture's container as box.dat in `dir`, exported with `args`.
ToolResult ExportSprites(const TempDir& dir, const SpriteFixture& fixture, const std::vector<std::string>& args)
{
    EXPECT_TRUE(WriteBytesToFile(dir.File("box.dat"), fixture.Container()));
    return RunExport(dir.path(), args);
}

TEST(Export, CutsFramesAsPiecesClippedToBothPicturesWithUncoveredPixelsTransparent)
{
    TempDir dir;
    const SpriteFixture fixture;
    const ToolResult run = ExportSprites(dir, fixture, {"-q", "box.dat"});
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_EQ(run.out, "");

    EXPECT_EQ(PngPixels(dir.File("box/00000000/00000000.png"), 3, 3), ReferenceFrame(fixture.sheet, fixture.walk0));
    EXPECT_EQ(PngPixels(dir.File("box/00000000/00000001.png"), 2, 2), ReferenceFrame(fixture.sheet, fixture.walk1));
    // Names no animation holds: ffffffff/, numbered in table order; sheet
    // ID 0 copies nothing.
    EXPECT_EQ(PngPixels(dir.File("box/ffffffff/00000000.png"), 2, 1), ReferenceFrame(fixture.sheet, fixture.lostA));
    EXPECT_EQ(PngPixels(dir.File("box/ffffffff/00000001.png"), 1, 1), Pixels(4, 0));
    EXPECT_EQ(ReadFileText(dir.File("box/files/notes/readme.txt")), "hi");
    EXPECT_EQ(ReadFileBytes(dir.File("box/sheets/00000010.png")), PngFromLayout(fixture.sheet));
    EXPECT_FALSE(FileExists(dir.File("box/files/sheet.png")));
    EXPECT_TRUE(FileExists(dir.File("box/files/-INDEX.OPT")));
    EXPECT_EQ(run.err,
              "morvane-export: box.dat: frame ghost: no -INDEX.OPT entry holds this name\n"
              "morvane-export: box.dat: frame walk1: an earlier frame took its place 00000000/00000001\n");
}

TEST(Export, AnimationsDecodeBackToTheFramesOnTheirCanvas)
{
    TempDir dir;
    const SpriteFixture fixture;
    ASSERT_EQ(ExportSprites(dir, fixture, {"-q", "-j", "2", "box.dat"}).status, 2);
    int width = 0;
    int height = 0;
    const std::vector<Pixels> canvases = WebpCanvases(dir.File("box/00000000.webp"), &width, &height);
    ASSERT_EQ(canvases.size(), 2U);
    EXPECT_EQ(width, 3);
    EXPECT_EQ(height, 3);
    EXPECT_EQ(canvases[0], OnCanvas(PngPixels(dir.File("box/00000000/00000000.png"), 3, 3), 3, 3, 3, 3));
    // Nothing of the larger frame before shows through.
    EXPECT_EQ(canvases[1], OnCanvas(PngPixels(dir.File("box/00000000/00000001.png"), 2, 2), 2, 2, 3, 3));
    EXPECT_EQ(WebpCanvases(dir.File("box/ffffffff.webp"), &width, &height).size(), 2U);
}

// The hash of a frame file's RGBA pixels, as manifest.json gives it.
// The hashes a frame's manifest entry gives: of its RGBA pixels, then of its
// file's bytes.
std::string FrameHash(const std::string& path, int width, int height)
{
    const Pixels pixels = PngPixels(path, width, height);
    const Bytes file = ReadFileBytes(path);
    return HashText(ContentHash(pixels.data(), pixels.size())) + "\", \"png_xxh3\": \"" +
           HashText(ContentHash(file.data(), file.size()));
}

TEST(Export, ManifestNamesEveryFileSheetFrameAndProblem)
{
    TempDir dir;
    const SpriteFixture fixture;
    ASSERT_EQ(ExportSprites(dir, fixture, {"-q", "box.dat"}).status, 2);
    const Bytes container = fixture.Container();
    EXPECT_EQ(ReadFileText(dir.File("box/manifest.json")),
              "{\"container\": \"box.dat\", \"program\": \"morvane-export " MORVANE_VERSION "\", \"fps\": 10, "
              "\"container_size\": " + std::to_string(container.size()) + ", \"container_xxh3\": \"" +
              HashText(ContentHash(container.data(), container.size())) + "\", \"opaque\": false,\n"
              " \"sheets\": [\n"
              "  {\"id\": \"00000010\", \"file\": \"sheets/00000010.png\", \"width\": 4, \"height\": 4}],\n"
              " \"animations\": [\n"
              "  {\"number\": 0, \"dir\": \"00000000\", \"name\": \"walk0\", \"webp\": \"00000000.webp\", \"width\": 3, \"height\": 3,\n"
              "   \"frames\": [\n"
              "    {\"number\": 0, \"name\": \"walk0\", \"file\": \"00000000/00000000.png\", \"width\": 3, \"height\": 3, \"sheet\": \"00000010\", \"pieces\": 3, \"rgba_xxh3\": \"" +
              FrameHash(dir.File("box/00000000/00000000.png"), 3, 3) + "\"},\n"
              "    {\"number\": 1, \"name\": \"walk1\", \"file\": \"00000000/00000001.png\", \"width\": 2, \"height\": 2, \"sheet\": \"00000010\", \"pieces\": 1, \"rgba_xxh3\": \"" +
              FrameHash(dir.File("box/00000000/00000001.png"), 2, 2) + "\"}]},\n"
              "  {\"number\": 4294967295, \"dir\": \"ffffffff\", \"name\": \"lost_a\", \"webp\": \"ffffffff.webp\", \"width\": 2, \"height\": 1,\n"
              "   \"frames\": [\n"
              "    {\"number\": 0, \"name\": \"lost_a\", \"file\": \"ffffffff/00000000.png\", \"width\": 2, \"height\": 1, \"sheet\": \"00000010\", \"pieces\": 1, \"rgba_xxh3\": \"" +
              FrameHash(dir.File("box/ffffffff/00000000.png"), 2, 1) + "\"},\n"
              "    {\"number\": 1, \"name\": \"lost_b\", \"file\": \"ffffffff/00000001.png\", \"width\": 1, \"height\": 1, \"sheet\": null, \"pieces\": 1, \"rgba_xxh3\": \"" +
              FrameHash(dir.File("box/ffffffff/00000001.png"), 1, 1) + "\"}]}],\n"
              " \"problems\": [\n"
              "  {\"item\": \"frame ghost\", \"message\": \"no -INDEX.OPT entry holds this name\"},\n"
              "  {\"item\": \"frame walk1\", \"message\": \"an earlier frame took its place 00000000/00000001\"}]}\n");
}

// index.html lists every animation with its number, name, frame count and
// size, plays it from its WebP file or, without one, from its frames, and is
// the page morvane-preview writes for the directory again.
TEST(Export, WritesThePageOfItsAnimationsThatThePreviewWritesAgain)
{
    struct Case {
        std::vector<std::string> args;
        std::string walkWebp;  // what follows the walk animation's size
        std::string fps;
    };
    const std::vector<Case> cases = {
        {{"-q", "box.dat"}, " data-webp=\"00000000.webp\">", "value=\"10\""},
        {{"-q", "--no-animations", "--fps", "24", "box.dat"}, ">", "value=\"24\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[1]);
        TempDir dir;
        const SpriteFixture fixture;
        ASSERT_EQ(ExportSprites(dir, fixture, c.args).status, 2);
        const std::string page = ReadFileText(dir.File("box/index.html"));
        for (const std::string& part : {
                 std::string("<body data-source=\"export\">\n<header>\n<h1>box.dat: 2 animations, 4 frames</h1>"),
                 "<figure class=\"anim\" data-dir=\"00000000\" data-frames=\"00000000 00000001\" "
                 "style=\"--w:3;--h:3\"" + c.walkWebp,
                 std::string("<b>00000000</b> <span class=\"name\">walk0</span><br>"
                             "<span class=\"meta\">2 frames &middot; up to 3&times;3</span>"),
                 std::string("<li>walk0<li>walk1</ol>"),
                 std::string("<b>ffffffff</b> <span class=\"name\">lost_a</span><br>"
                             "<span class=\"meta\">2 frames &middot; up to 2&times;1</span>"),
                 c.fps}) {
            EXPECT_NE(page.find(part), std::string::npos) << part;
        }
        EXPECT_EQ(page.find("ffffffff.webp") == std::string::npos, c.walkWebp == ">");

        ASSERT_EQ(std::remove(dir.File("box/index.html").c_str()), 0);
        const ToolResult preview = RunProgram(PREVIEW_EXE, {"morvane-preview", "box"}, dir.path());
        EXPECT_EQ(preview.status, 0);
        EXPECT_EQ(preview.out, "box/index.html\n");
        EXPECT_EQ(preview.err, "");
        EXPECT_EQ(ReadFileText(dir.File("box/index.html")), page);
        EXPECT_FALSE(FileExists(dir.File("box/preview.html")));
    }
}

// A name is the container's bytes: in the page it is UTF-8 text, each byte
// a Latin-1 character, never markup.
TEST(Export, ThePageShowsNamesAsText)
{
    TempDir dir;
    const std::string name = "<img src=x onerror=alert(1)>\xe9'\"&";
    const FrameRecord frame{name, 1, 1, {}};
    ASSERT_TRUE(WriteBytesToFile(dir.File("a.dat"), BuildContainer({{"-INDEX.OPT", IndexOpt({{0, name}})},
                                                                     {"-ANIMS.OPT", AnimsOpt({{name}})},
                                                                     {"-IMAGES.OPT", ImagesOpt({{frame}})}})));
    ASSERT_EQ(RunExport(dir.path(), {"-q", "a.dat"}).status, 0);
    const std::string page = ReadFileText(dir.File("a/index.html"));
    const std::string text = "&lt;img src=x onerror=alert(1)&gt;\xc3\xa9&#39;&quot;&amp;";
    EXPECT_NE(page.find("<span class=\"name\">" + text + "</span>"), std::string::npos);
    EXPECT_NE(page.find("<li>" + text + "</ol>"), std::string::npos);
    EXPECT_EQ(page.find("<img src=x"), std::string::npos);
}

TEST(Export, ListPrintsEachAnimationAndWritesNothing)
{
    TempDir dir;
    const SpriteFixture fixture;
    const ToolResult run = ExportSprites(dir, fixture, {"--list", "box.dat"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "00000000\twalk0\t2\t3x3\nffffffff\tlost_a\t2\t2x1\n");
    EXPECT_EQ(ListDirectory(dir.path()), std::vector<std::string>{"box.dat"});
}

// One sheet of two pixels in a PNG layout, and the RGBA they must become.
struct AlphaCase {
    const char* name;
    PngLayout sheet;
    Pixels expected;
};

TEST(Export, KeepsAlphaExactlyInEveryPngLayout)
{
    const AlphaCase cases[] = {
        {"rgba8_half_transparent", {2, 1, 6, 8, false, {}, {}, {10, 20, 30, 128, 40, 50, 60, 0}},
         {10, 20, 30, 128, 40, 50, 60, 0}},
        {"palette_with_trns", {2, 1, 3, 8, false, {255, 0, 0, 0, 0, 255}, {64}, {0, 1}},
         {255, 0, 0, 64, 0, 0, 255, 255}},
        {"grey_with_alpha", {2, 1, 4, 8, false, {}, {}, {100, 50, 200, 255}}, {100, 100, 100, 50, 200, 200, 200, 255}},
        // 16-bit samples scaled to 8 bits, rounded to nearest (0x7F00 is 126.506).
        {"rgba16", {2, 1, 6, 16, false, {}, {}, {0x12, 0x34, 0xFF, 0xFF, 0, 0, 0x7F, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
         {18, 255, 0, 127, 255, 255, 255, 255}},
        {"grey16_trns", {2, 1, 0, 16, false, {}, {0x10, 0x00}, {0x10, 0x00, 0xFF, 0xFF}}, {16, 16, 16, 0, 255, 255, 255, 255}},
        {"rgb8_interlaced", {2, 1, 2, 8, true, {}, {}, {1, 2, 3, 4, 5, 6}}, {1, 2, 3, 255, 4, 5, 6, 255}},
    };
    for (const AlphaCase& test : cases) {
        SCOPED_TRACE(test.name);
        TempDir dir;
        const FrameRecord frame{"f", 2, 1, {{0, 0, 0, 0, 2, 1}}};
        ASSERT_TRUE(WriteBytesToFile(dir.File("a.dat"),
                                     BuildContainer({{"s.png", PngFromLayout(test.sheet)},
                                                     {"-index.opt", IndexOpt({{0x10, "f"}})},
                                                     {"-anims.opt", AnimsOpt({{"f"}})},
                                                     {"-images.opt", ImagesOpt({{frame}})}})));
        const ToolResult run = RunExport(dir.path(), {"-q", "a.dat"});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(PngPixels(dir.File("a/00000000/00000000.png"), 2, 1), test.expected);
    }
}

TEST(Export, OpaqueCompositesOverBlack)
{
    TempDir dir;
    const PngLayout sheet{2, 1, 6, 8, false, {}, {}, {200, 100, 50, 128, 9, 9, 9, 0}};
    const FrameRecord frame{"f", 3, 1, {{0, 0, 0, 0, 2, 1}}};
    ASSERT_TRUE(WriteBytesToFile(dir.File("a.dat"),
                                 BuildContainer({{"s.png", PngFromLayout(sheet)},
                                                 {"-INDEX.OPT", IndexOpt({{0x10, "f"}})},
                                                 {"-ANIMS.OPT", AnimsOpt({{"f"}})},
                                                 {"-IMAGES.OPT", ImagesOpt({{frame}})}})));
    ASSERT_EQ(RunExport(dir.path(), {"-q", "--opaque", "a.dat"}).status, 0);
    EXPECT_EQ(PngPixels(dir.File("a/00000000/00000000.png"), 3, 1),
              (Pixels{100, 50, 25, 255, 0, 0, 0, 255, 0, 0, 0, 255}));
}

// Three frames on one canvas, each of which the frame before could show
// through: opaque pixels, then transparent and half-transparent ones in
// their place, then one pixel changed.  The sheet's left half is opaque,
// its right half transparent, half-transparent and opaque by turns.
struct OverlapFixture {
    PngLayout sheet = [] {
        PngLayout layout = CountingSheet(8, 4, RisingAlpha);
        const unsigned char alphas[4] = {0, 128, 255, 1};
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 8; ++x) {
                layout.rows[static_cast<size_t>(4 * (8 * y + x) + 3)] = x < 4 ? 255 : alphas[(x + y) % 4];
            }
        }
        return layout;
    }();
    FrameRecord opaque{"f0", 4, 4, {{0, 0, 0, 0, 4, 4}}};
    FrameRecord seeThrough{"f1", 4, 4, {{0, 0, 4, 0, 4, 4}}};
    FrameRecord onePixel{"f2", 4, 4, {{0, 0, 4, 0, 4, 4}, {2, 1, 0, 3, 1, 1}}};

    Bytes Container() const
    {
        return BuildContainer({{"sheet.png", PngFromLayout(sheet)},
                               {"-INDEX.OPT", IndexOpt({{0x10, "f0"}, {0x10, "f1"}, {0x10, "f2"}})},
                               {"-ANIMS.OPT", AnimsOpt({{"f0", "f1", "f2"}})},
                               {"-IMAGES.OPT", ImagesOpt({{opaque, seeThrough, onePixel}})}});
    }
};

TEST(Export, EachAnimationFrameShowsExactlyThatFrame)
{
    TempDir dir;
    const OverlapFixture fixture;
    ASSERT_TRUE(WriteBytesToFile(dir.File("a.dat"), fixture.Container()));
    for (const char* threads : {"1", "2"}) {
        SCOPED_TRACE(threads);
        const ToolResult run = RunExport(dir.path(), {"-q", "-j", threads, "--force", "a.dat"});
        ASSERT_EQ(run.status, 0) << run.err;
        int width = 0;
        int height = 0;
        const std::vector<Pixels> canvases = WebpCanvases(dir.File("a/00000000.webp"), &width, &height);
        const FrameRecord* frames[] = {&fixture.opaque, &fixture.seeThrough, &fixture.onePixel};
        ASSERT_EQ(canvases.size(), 3U);
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(canvases[i], ReferenceFrame(fixture.sheet, *frames[i])) << "frame " << i;
        }
    }
}

// Animations whose frames do not all fit in the memory held for them are
// read back from their files: the same files come out either way, WebP, GIF,
// atlas and .aseprite alike.
TEST(Export, AnimationsReadBackMatchThoseEncodedFromMemory)
{
    TempDir dir;
    ASSERT_TRUE(WriteBytesToFile(dir.File("a.dat"), OverlapFixture().Container()));
    ASSERT_TRUE(WriteBytesToFile(dir.File("b.dat"), SpriteFixture().Container()));
    for (const char* name : {"a", "b"}) {
        SCOPED_TRACE(name);
        ExportSettings settings;
        settings.progressLine = false;
        settings.gif = true;
        settings.atlas = true;
        settings.aseprite = true;
        const std::string container = dir.File(std::string(name) + ".dat");
        ExportContainer(container, dir.File(std::string(name) + "-held"), settings, nullptr);
        settings.heldFrameBudget = 0;
        ExportContainer(container, dir.File(std::string(name) + "-read"), settings, nullptr);
        const std::vector<std::string> files = ListDirectory(dir.File(std::string(name) + "-held"));
        EXPECT_EQ(ListDirectory(dir.File(std::string(name) + "-read")), files);
        for (const std::string& file : files) {
            if (file.find('.') == std::string::npos) {
                continue;  // a frame directory: its frames are the same files either way
            }
            EXPECT_EQ(ReadFileBytes(dir.File(std::string(name) + "-held/" + file)),
                      ReadFileBytes(dir.File(std::string(name) + "-read/" + file)))
                << file;
        }
        EXPECT_NE(std::find(files.begin(), files.end(), "00000000.gif"), files.end());
        EXPECT_NE(std::find(files.begin(), files.end(), "00000000.atlas.json"), files.end());
        EXPECT_NE(std::find(files.begin(), files.end(), "00000000.aseprite"), files.end());
    }
}

// The frames are held for the animations' files whenever any of them is
// asked for, the .aseprite file alone too (else each frame would be read
// back from its file and decoded again); the SpriteFrames resources and
// --opaque need no frames of their own.
TEST(Export, EveryAnimationFileHoldsTheFrames)
{
    const std::pair<const char*, bool ExportChoices::*> files[] = {{"webp", &ExportChoices::animations},
                                                                   {"gif", &ExportChoices::gif},
                                                                   {"atlas", &ExportChoices::atlas},
                                                                   {"aseprite", &ExportChoices::aseprite}};
    for (const auto& [name, file] : files) {
        ExportChoices choices;
        choices.animations = false;
        choices.*file = true;
        EXPECT_TRUE(AnimationFilesWanted(choices)) << name;
    }
    ExportChoices none;
    none.animations = false;
    none.godot = none.godot3 = none.opaque = true;
    EXPECT_FALSE(AnimationFilesWanted(none));
}

}  // namespace
