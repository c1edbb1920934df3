// Every problem of an import: listed one line each on standard error, all of
// them, and nothing written; with --keep-going every other edit written and
// status 2.  Edited atlases in both JSON layouts, edited .aseprite files, a
// replaced sheet file.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "aseprite/ase_pixels.h"
#include "aseprite/ase_reader.h"
#include "export/encode/aseprite.h"
#include "support/container_records.h"
#include "support/counting_sheet.h"
#include "support/png_read.h"
#include "support/tool_runner.h"
#include "writer/container_writer.h"
#include "writer/option_tables.h"
#include "writer/png_writer.h"

namespace {

// Builds one small container, exports it, changes files under exp/ and imports them again, then
// looks at the exit status, the tool's messages and the bytes of box.imported.dat. Tables of named
// cases hold the edits, and parameterised tests run the same steps over each case. The helpers
// that edit a frame or a sprite read the exported file, change its RGBA bytes and write it back,
// so they need an export made first. Animations are named by number, 00000000 being "a", and a
// sheet file by its record ID in hex, so this ID gives sheets/00000010.png.
constexpr uint32_t kSheet = 0x10;
constexpr uint32_t kReadme = 0x11;

// The argument is ignored: whatever CountingSheet passes, the answer is 255.
unsigned char Opaque(int)
{
    return 255;
}

// Sheet 0x10 of 4x4; "a" the whole sheet (animation 0), "b" its top left
// 2x2 (animation 1), "c" of 3x3 whose last row and column no piece covers
// (animation 2); a file readme.txt in record 0x11.
Bytes FixtureContainer()
{
    // A piece is frame x, frame y, sheet x, sheet y, width, height. The pieces of a, b and c all
    // start at sheet (0, 0), so the sheet's top left 2x2 shows in all three frames; the conflict
    // cases rest on that.
    const FrameRecord a{"a", 4, 4, {{0, 0, 0, 0, 4, 4}}};
    const FrameRecord b{"b", 2, 2, {{0, 0, 0, 0, 2, 2}}};
    // The piece covers 4 of the 9 pixels. The other 5, such as (2, 1), have no place in the sheet
    // to go back to.
    const FrameRecord c{"c", 3, 3, {{0, 0, 0, 0, 2, 2}}};
    // The order of the entries counts: sheet.png becomes record 0x10 and readme.txt 0x11, the IDs
    // the constants above name.
    return BuildContainer({{"sheet.png", PngFromLayout(CountingSheet(4, 4, Opaque))},
                           {"readme.txt", BytesOf("old\n")},
                           {"-INDEX.OPT", IndexOpt({{kSheet, "a"}, {kSheet, "b"}, {kSheet, "c"}})},
                           {"-ANIMS.OPT", AnimsOpt({{"a"}, {"b"}, {"c"}})},
                           {"-IMAGES.OPT", ImagesOpt({{a, b, c}})}},
                          kSheet);
}

// Writes 8-bit RGBA (colour type 6), so `pixels` must hold 4 * width * height bytes: 36 for a 3x3
// picture.
void WritePicture(const std::string& path, int width, int height, const Pixels& pixels)
{
    WriteBytes(path, PngFromLayout(PngLayout{width, height, 6, 8, false, {}, {}, pixels}));
}

// Frame `file` of width x height with its pixel (x, y) given red `red`.
void EditFrame(const TempDir& dir, const std::string& file, int width, int height, int x, int y, unsigned char red)
{
    Pixels pixels = PngPixels(dir.File("exp/" + file), width, height);
    // Four bytes a pixel, row by row: (2, 1) in a frame 3 wide starts at byte 4 * (1 * 3 + 2) =
    // 20.
    pixels[static_cast<size_t>(4 * (y * width + x))] = red;
    // The pixel is made opaque as well, since a new red under alpha 0 would not be a visible
    // change. This matters for pixels that no piece covers.
    pixels[static_cast<size_t>(4 * (y * width + x) + 3)] = 255;
    WritePicture(dir.File("exp/" + file), width, height, pixels);
}

// An animation's sprite as a pixel editor saves it again: every frame the
// whole canvas (width, height), at 50 ms a frame: other bytes than the
// export's.
struct Sprite {
    uint32_t width = 0;
    uint32_t height = 0;
    // Each frame holds 4 * width * height bytes; whoever changes the canvas must replace the
    // frames to match.
    std::vector<Pixels> frames;
};

// Decodes the exported file into plain RGBA frames. The checks are EXPECT, not ASSERT, because
// ASSERT cannot be used in a function that returns a value; after a failure the function still
// returns what it has.
Sprite ReadSprite(const TempDir& dir, const std::string& file)
{
    const Bytes bytes = ReadFileBytes(dir.File("exp/" + file));
    AseFile ase;
    std::string error;
    EXPECT_TRUE(ReadAseFile(bytes.data(), bytes.size(), 1 << 20, &ase, &error)) << error;
    Sprite sprite{ase.width, ase.height, {}};
    for (size_t k = 0; k < ase.frames.size(); ++k) {
        const char* why = nullptr;
        // The empty frame is added first, so that LayerPixels can fill it in place.
        sprite.frames.emplace_back();
        EXPECT_TRUE(LayerPixels(ase, k, 0, ase.width, ase.height, &sprite.frames.back(), &why));
    }
    return sprite;
}

// Encodes the sprite from the start and replaces the exported file. A failed ASSERT returns from
// this function alone: the old file then stays, the test is marked as failed, and the caller goes
// on.
void WriteSprite(const TempDir& dir, const std::string& file, const Sprite& sprite)
{
    AsepriteWriter writer;
    std::string error;
    Bytes bytes;
    ASSERT_TRUE(StartAseprite(sprite.width, sprite.height, 50, "b", &writer, &error)) << error;
    for (const Pixels& frame : sprite.frames) {
        ASSERT_TRUE(AddAsepriteFrame(&writer, frame.data(), sprite.width, sprite.height, &error)) << error;
    }
    ASSERT_TRUE(FinishAseprite(&writer, &bytes, &error)) << error;
    WriteBytes(dir.File("exp/" + file), bytes);
}

// Reads, changes and writes in one step. `change` may alter the canvas, the number of frames or
// single bytes, and the file is encoded anew even if it alters nothing.
void EditSprite(const TempDir& dir, const std::string& file, const std::function<void(Sprite*)>& change)
{
    Sprite sprite = ReadSprite(dir, file);
    change(&sprite);
    WriteSprite(dir, file, sprite);
}

struct ProblemCase {
    // Becomes the last part of the test's name, so it must be unique and made of letters, digits
    // and underscores.
    const char* name;
    // Called after the export, with exp/ in place, and before the import.
    std::function<void(const TempDir&)> edit;
    std::vector<std::string> lines;  // on standard error
};

// GoogleTest finds this by the argument's type and prints the name for a failing case instead of
// the struct's raw bytes.
void PrintTo(const ProblemCase& c, std::ostream* out)
{
    *out << c.name;
}

// Problems of frame and sheet files.
std::vector<ProblemCase> FrameAndSheetProblemCases()
{
    // Each expected line is searched for as a part of the output, so one that ends in a colon
    // leaves the detail after it open.
    return {
        {"frame_of_the_wrong_size",
         [](const TempDir& dir) { WritePicture(dir.File("exp/00000000/00000000.png"), 3, 3, Pixels(36, 9)); },
         {"morvane-import: 00000000/00000000.png: the frame is 3x3, the export wrote it 4x4"}},
        {"png_that_does_not_decode",
         [](const TempDir& dir) { WriteFileText(dir.File("exp/00000001/00000000.png"), "not a picture"); },
         {"morvane-import: 00000001/00000000.png: the PNG does not decode: "}},
        {"sheet_file_of_the_wrong_size",
         [](const TempDir& dir) {
             // A picture that decodes well, so that its size is what the import has to object to.
             WriteBytes(dir.File("exp/sheets/00000010.png"), PngFromLayout(CountingSheet(2, 4, Opaque)));
         },
         {"morvane-import: sheets/00000010.png: the sheet file is 2x4, the sheet 4x4"}},
        {"changed_pixels_outside_every_piece",
         [](const TempDir& dir) { EditFrame(dir, "00000002/00000000.png", 3, 3, 2, 1, 9); },
         {"morvane-import: 00000002/00000000.png: 1 changed pixels lie outside every piece: they cannot go back"}},
        {"conflict_of_two_frames",
         [](const TempDir& dir) {
             // Pixel (1, 1) of a and of b is the same sheet pixel (1, 1); it is asked to be red 50
             // by one frame and 60 by the other.
             EditFrame(dir, "00000000/00000000.png", 4, 4, 1, 1, 50);
             EditFrame(dir, "00000001/00000000.png", 2, 2, 1, 1, 60);
         },
         {"morvane-import: 00000000/00000000.png: conflicts with 00000001/00000000.png: they give sheet 00000010 pixel "
          "(1, 1) different values"}},
        {"conflict_of_a_frame_and_the_sheet_file",
         [](const TempDir& dir) {
             EditFrame(dir, "00000001/00000000.png", 2, 2, 0, 0, 60);
             PngLayout sheet = CountingSheet(4, 4, Opaque);
             // Byte 0 is the red of sheet pixel (0, 0), which frame b has just set to 60. The rest
             // of the sheet stays as exported, so this is the one pixel in dispute.
             sheet.rows[0] = 61;
             WriteBytes(dir.File("exp/sheets/00000010.png"), PngFromLayout(sheet));
         },
         {"morvane-import: sheets/00000010.png: conflicts with 00000001/00000000.png: they give sheet 00000010 pixel "
          "(0, 0) different values"}},
    };
}

// Problems of the other files: entries, atlases and .aseprite files, and two at once.
std::vector<ProblemCase> FileAtlasAndSpriteProblemCases()
{
    return {
        {"file_no_entry_names",
         [](const TempDir& dir) { WriteFileText(dir.File("exp/files/new.txt"), "new"); },
         {"morvane-import: files/new.txt: no directory entry names this file: the import cannot add entries"}},
        {"atlas_whose_json_no_longer_fits",
         [](const TempDir& dir) {
             std::string json = ReadFileText(dir.File("exp/00000000.atlas.json"));
             // Both texts are 21 characters long, so just the digit changes and the JSON still
             // parses. If the export wrote the field in another form, find would give npos and
             // replace would throw, failing the case.
             json.replace(json.find("\"sourceSize\": {\"w\": 4"), 21, "\"sourceSize\": {\"w\": 5");
             WriteFileText(dir.File("exp/00000000.atlas.json"), json);
         },
         {"morvane-import: 00000000.atlas.png: its JSON no longer fits the atlas: "}},
        {"aseprite_of_another_canvas",
         [](const TempDir& dir) {
             // The width alone goes from 2 to 3, hence 3x2 in the message. The frame is replaced
             // too, because the writer reads width * height pixels from it and the old 16 bytes
             // would be too few.
             EditSprite(dir, "00000001.aseprite", [](Sprite* sprite) {
                 sprite->width = 3;
                 sprite->frames = {Pixels(36, 200)};
             });
         },
         {"morvane-import: 00000001.aseprite: the .aseprite file no longer fits the animation: its canvas is 3x2, "
          "the animation's 2x2"}},
        {"aseprite_with_a_frame_more",
         [](const TempDir& dir) {
             // 16 bytes are one more 2x2 frame; the canvas still fits, so the number of frames is
             // what differs.
             EditSprite(dir, "00000001.aseprite", [](Sprite* sprite) { sprite->frames.push_back(Pixels(16, 9)); });
         },
         {"morvane-import: 00000001.aseprite: the .aseprite file no longer fits the animation: it has 2 frames, the "
          "animation 1"}},
        {"conflict_of_a_frame_and_the_aseprite_file",
         [](const TempDir& dir) {
             EditFrame(dir, "00000001/00000000.png", 2, 2, 1, 1, 60);
             // Pixel 3 of a frame 2 wide is (1, 1), and byte 4 * 3 is its red: 70 here against 60
             // in the PNG.
             EditSprite(dir, "00000001.aseprite", [](Sprite* sprite) { sprite->frames[0][4 * 3] = 70; });
         },
         {"morvane-import: 00000001/00000000.png: conflicts with 00000001.aseprite: they give sheet 00000010 pixel "
          "(1, 1) different values"}},
        {"two_problems_both_listed",
         [](const TempDir& dir) {
             // Two faults that have nothing to do with each other: the import must not stop at the
             // first.
             WritePicture(dir.File("exp/00000000/00000000.png"), 3, 3, Pixels(36, 9));
             WriteFileText(dir.File("exp/files/new.txt"), "new");
         },
         {"morvane-import: 00000000/00000000.png: the frame is 3x3", "morvane-import: files/new.txt: no directory"}},
    };
}

std::vector<ProblemCase> ProblemCases()
{
    std::vector<ProblemCase> cases = FrameAndSheetProblemCases();
    // The returned vector lives until the loop ends, so its cases can be moved out instead of
    // copied.
    for (ProblemCase& c : FileAtlasAndSpriteProblemCases()) {
        cases.push_back(std::move(c));
    }
    return cases;
}

class ImportProblems : public testing::TestWithParam<ProblemCase> {};

// Runs each case three times over the same edited export: once plainly, which must write nothing,
// then twice with --keep-going, which must write the good edit and leave out the faulty ones.
TEST_P(ImportProblems, AreListedAndLeaveOutTheirEditsWhole)
{
    TempDir dir;
    const Bytes original = FixtureContainer();
    WriteBytes(dir.File("box.dat"), original);
    // The atlas and .aseprite files are exported for every case, so that each edit finds the file
    // it changes.
    ASSERT_EQ(RunExport(dir.path(), {"-q", "--no-animations", "--atlas", "--aseprite", "-o", "exp", "box.dat"}).status,
              0);
    GetParam().edit(dir);
    // One good edit beside the faulty ones. The plain import must hold it back too, and
    // --keep-going must write it.
    WriteFileText(dir.File("exp/files/readme.txt"), "new\n");

    const ToolResult stopped = RunImport(dir.path(), {"-q", "box.dat", "exp"});
    EXPECT_EQ(stopped.status, 1);
    for (const std::string& line : GetParam().lines) {
        EXPECT_NE(stopped.err.find(line), std::string::npos) << stopped.err;
    }
    EXPECT_FALSE(FileExists(dir.File("box.imported.dat")));

    // The messages, their order and the written bytes may not depend on the number of threads.
    for (const char* threads : {"1", "2"}) {
        // --force is needed because the second round finds the output of the first.
        const ToolResult kept = RunImport(dir.path(), {"-q", "--force", "--keep-going", "-j", threads, "box.dat", "exp"});
        EXPECT_EQ(kept.status, 2) << kept.err;
        // The same problems in the same order, without the closing "nothing written" line of the
        // plain run, which is cut off here.
        EXPECT_EQ(kept.err, stopped.err.substr(0, stopped.err.rfind("morvane-import: nothing written")));
        // The readme's record is the one difference from the original. In a conflict neither side
        // wins: the sheet keeps the bytes it had.
        EXPECT_EQ(ReadFileBytes(dir.File("box.imported.dat")), WithRecordData(original, kReadme, BytesOf("new\n")));
    }
    EXPECT_EQ(ReadFileBytes(dir.File("box.dat")), original);
}

INSTANTIATE_TEST_SUITE_P(Problems, ImportProblems, testing::ValuesIn(ProblemCases()),
                         [](const testing::TestParamInfo<ProblemCase>& info) { return std::string(info.param.name); });

// The parameter is the value given to --atlas-layout.
class EditedAtlas : public testing::TestWithParam<const char*> {};

TEST_P(EditedAtlas, GoesBackFrameByFrame)
{
    TempDir dir;
    WriteBytes(dir.File("box.dat"), FixtureContainer());
    ASSERT_EQ(RunExport(dir.path(), {"-q", "--no-animations", "--atlas-layout", GetParam(), "-o", "exp", "box.dat"})
                  .status,
              0);
    int width = 0;
    int height = 0;
    Pixels atlas;
    // The atlas's size is read from the file, since the way frames are packed is up to the export.
    ASSERT_TRUE(ReadPngRgba(dir.File("exp/00000001.atlas.png"), &width, &height, &atlas));
    for (size_t i = 0; i < atlas.size(); i += 4) {
        // 255 - v differs from v for every whole number v, so each pixel's red really changes.
        // Alpha is left alone.
        atlas[i] = static_cast<unsigned char>(255 - atlas[i]);
    }
    // The JSON beside the atlas is not touched, so it still tells where each frame lies.
    WritePicture(dir.File("exp/00000001.atlas.png"), width, height, atlas);
    const ToolResult run = RunImport(dir.path(), {"-q", "box.dat", "exp"});
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_EQ(RunExport(dir.path(), {"-q", "--no-animations", "-o", "again", "box.imported.dat"}).status, 0);
    // The frame's own PNG was not edited and still shows the old pixels, so the expected frame is
    // made from it by the same turn of red. It also shows that an unedited frame file does not
    // conflict with the edited atlas.
    Pixels b = PngPixels(dir.File("exp/00000001/00000000.png"), 2, 2);
    for (size_t i = 0; i < b.size(); i += 4) {
        b[i] = static_cast<unsigned char>(255 - b[i]);
    }
    EXPECT_EQ(PngPixels(dir.File("again/00000001/00000000.png"), 2, 2), b);
    // "a" shares those pixels and shows them too.
    EXPECT_EQ(PngPixels(dir.File("again/00000000/00000000.png"), 4, 4)[0], b[0]);
}

INSTANTIATE_TEST_SUITE_P(Layouts, EditedAtlas, testing::Values("array", "hash"));

struct SpriteCase {
    const char* name;
    std::function<void(Sprite*)> change;
    // Whether the import is to find an edit and write a container.
    bool written;
};

void PrintTo(const SpriteCase& c, std::ostream* out)
{
    *out << c.name;
}

class EditedAseprite : public testing::TestWithParam<SpriteCase> {};

// The one frame of animation 1 ("b", the sheet's top left 2x2) saved again
// by an editor; what the new container's export shows is the sprite's frame.
TEST_P(EditedAseprite, GoesBackFrameByFrameAndTheSamePixelsAreNoEdit)
{
    TempDir dir;
    WriteBytes(dir.File("box.dat"), FixtureContainer());
    ASSERT_EQ(RunExport(dir.path(), {"-q", "--no-animations", "--aseprite", "-o", "exp", "box.dat"}).status, 0);
    Sprite sprite = ReadSprite(dir, "00000001.aseprite");
    ASSERT_EQ(sprite.frames.size(), 1u);
    // The sprite and the frame's PNG start out with equal pixels; without this the unchanged case
    // would prove nothing.
    ASSERT_EQ(sprite.frames[0], PngPixels(dir.File("exp/00000001/00000000.png"), 2, 2));
    GetParam().change(&sprite);
    // Written for the unchanged case too: the file's bytes may differ while its pixels do not, so
    // the import has to compare pixels.
    WriteSprite(dir, "00000001.aseprite", sprite);

    for (const char* threads : {"1", "2"}) {
        const ToolResult run = RunImport(dir.path(), {"--force", "-j", threads, "box.dat", "exp"});
        ASSERT_EQ(run.status, 0) << run.err;
        if (!GetParam().written) {
            EXPECT_EQ(run.out, "morvane-import: nothing changed; nothing written\n");
            EXPECT_FALSE(FileExists(dir.File("box.imported.dat")));
            // There is no new container to export in this case.
            continue;
        }
        // --force, because the second round exports into the same directory again.
        ASSERT_EQ(RunExport(dir.path(), {"-q", "--no-animations", "--force", "-o", "again", "box.imported.dat"}).status,
                  0);
        EXPECT_EQ(PngPixels(dir.File("again/00000001/00000000.png"), 2, 2), sprite.frames[0]);
    }
}

std::vector<SpriteCase> SpriteCases()
{
    return {
        {"saved_again_unchanged", [](Sprite*) {}, false},
        {"every_red_turned",
         [](Sprite* sprite) {
             for (size_t i = 0; i < sprite->frames[0].size(); i += 4) {
                 // Never gives the old value back, so every pixel of the frame is an edit.
                 sprite->frames[0][i] = static_cast<unsigned char>(255 - sprite->frames[0][i]);
             }
         },
         true},
    };
}

INSTANTIATE_TEST_SUITE_P(Sprites, EditedAseprite, testing::ValuesIn(SpriteCases()),
                         [](const testing::TestParamInfo<SpriteCase>& info) { return std::string(info.param.name); });

// A changed sheet file goes into the record byte for byte and is not encoded again. The frame
// files still show the old pixels, but being unedited they do not dispute the new sheet.
TEST(ImportFiles, AReplacedSheetFileBecomesTheRecordAsItIs)
{
    TempDir dir;
    const Bytes original = FixtureContainer();
    WriteBytes(dir.File("box.dat"), original);
    ASSERT_EQ(RunExport(dir.path(), {"-q", "--no-animations", "-o", "exp", "box.dat"}).status, 0);
    PngLayout sheet = CountingSheet(4, 4, Opaque);
    sheet.colourType = 2;
    // The old rows hold samples of another layout. Colour type 2 takes three bytes a pixel, so 48
    // are put in their place.
    sheet.rows.clear();
    for (int i = 0; i < 16; ++i) {
        sheet.rows.insert(sheet.rows.end(), {static_cast<unsigned char>(i), 1, 2});
    }
    const Bytes file = PngFromLayout(sheet);
    WriteBytes(dir.File("exp/sheets/00000010.png"), file);
    // The same pixels saved again are no edit.
    WriteBytes(dir.File("exp/00000001/00000000.png"), ReadFileBytes(dir.File("exp/00000001/00000000.png")));
    const ToolResult run = RunImport(dir.path(), {"-q", "box.dat", "exp"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadFileBytes(dir.File("box.imported.dat")), WithRecordData(original, kSheet, file));
    EXPECT_NE(run.out.find("sheets/00000010.png as it is"), std::string::npos) << run.out;
}

}  // namespace

namespace {

// The frame's picture stays as exported and just its width in the manifest is changed. The import
// must notice this against the container and refuse the whole export with a single message.
TEST(ImportFiles, RefusesAManifestWhoseFramesTheContainerDoesNotPlace)
{
    TempDir dir;
    WriteBytes(dir.File("box.dat"), FixtureContainer());
    ASSERT_EQ(RunExport(dir.path(), {"-q", "--no-animations", "-o", "exp", "box.dat"}).status, 0);
    std::string manifest = ReadFileText(dir.File("exp/manifest.json"));
    const std::string frame = "\"file\": \"00000000/00000000.png\", \"width\": 4";
    // Checked first, because replace would throw on a position of npos.
    ASSERT_NE(manifest.find(frame), std::string::npos) << manifest;
    manifest.replace(manifest.find(frame), frame.size(), "\"file\": \"00000000/00000000.png\", \"width\": 40000");
    WriteFileText(dir.File("exp/manifest.json"), manifest);
    const ToolResult run = RunImport(dir.path(), {"-q", "box.dat", "exp"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "morvane-import: exp: its manifest.json does not match the frames of box.dat\n");
}

}  // namespace
