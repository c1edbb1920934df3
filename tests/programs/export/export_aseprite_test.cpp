// morvane-export's .aseprite files, end to end: the fixture exported by the
// built program and every file read back with the project's reader of the
// format, each cel against its frame's PNG file, the layer, the tag and the
// frame durations against what the options ask; and, where node and the npm
// package ase-parser are installed, read by that reader too.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "aseprite/ase_reader.h"
#include "support/export_fixture.h"
#include "support/png_read.h"
#include "support/tool_runner.h"

namespace {

// One run of the exporter to check: `options` go to ExportFixture, then `milliseconds` goes to
// ExpectAnimation, which reads back both animations of that run; `name` labels a failure through
// SCOPED_TRACE.
struct AsepriteCase {
    const char* name;
    std::vector<std::string> options;
    // 1000 / fps rounded to the nearest: 6 fps gives 166.67, so 167, and 3 fps gives 333.33, so
    // 333; without --fps it is 100.
    int milliseconds;  // each frame's
};

// `dir` is the stem of the .aseprite file and also the directory of the PNG frames it is compared
// with; `name` is expected on both the layer and the tag.
struct ExpectedAnimation {
    const char* dir;
    const char* name;
    int width;  // the canvas
    int height;
    int frames;
};

// The PNG file is the reference for the cel. A failed ASSERT leaves this helper alone, so the
// caller goes on to the next frame, and SCOPED_TRACE says which file the failure belongs to.
void ExpectCelIsTheFrame(const AseFile& file, size_t frame, const std::string& png)
{
    SCOPED_TRACE(png);
    int width = 0;
    int height = 0;
    Pixels pixels;
    ASSERT_TRUE(ReadPngRgba(png, &width, &height, &pixels));
    const AseCel* cel = ShownCel(file, frame, 0);
    // ShownCel may find nothing for the frame; the checks below read through the pointer.
    ASSERT_NE(cel, nullptr);
    EXPECT_EQ(cel->type, kAseCompressedCel);
    EXPECT_EQ(cel->x, 0);
    EXPECT_EQ(cel->y, 0);
    EXPECT_EQ(cel->opacity, 255);
    // The cel has the size of its own frame and not of the canvas: walk1 is 5 x 4 on a canvas of 6
    // x 5.
    EXPECT_EQ(cel->width, width);
    EXPECT_EQ(cel->height, height);
    // Compared as one bool, so that a mismatch does not print the pixel bytes.
    EXPECT_TRUE(cel->pixels == pixels);
}

// Checks the sprite as a whole first, then hands each frame to ExpectCelIsTheFrame. The counts are
// asserted before an element is indexed, since a missing layer or tag would otherwise be read past
// the end of its vector.
void ExpectAnimation(const TempDir& dir, const ExpectedAnimation& expected, int milliseconds)
{
    SCOPED_TRACE(expected.dir);
    const Bytes bytes = ReadFileBytes(dir.File(std::string("out/") + expected.dir + ".aseprite"));
    AseFile file;
    std::string error;
    ASSERT_TRUE(ReadAseFile(bytes.data(), bytes.size(), int64_t{1} << 24, &file, &error)) << error;
    EXPECT_EQ(file.width, expected.width);
    EXPECT_EQ(file.height, expected.height);
    EXPECT_EQ(file.depth, 32);
    EXPECT_EQ(file.colourProfile, 1);  // sRGB
    ASSERT_EQ(file.layers.size(), 1U);
    EXPECT_EQ(file.layers[0].name, expected.name);
    EXPECT_EQ(file.layers[0].type, 0);
    // Just the lowest bit is tested; other layer flags may be set without failing here.
    EXPECT_EQ(file.layers[0].flags & 1, 1);  // visible
    EXPECT_EQ(file.layers[0].opacity, 255);
    ASSERT_EQ(file.tags.size(), 1U);
    EXPECT_EQ(file.tags[0].from, 0);
    // The last frame is inclusive: three frames give a tag from 0 to 2.
    EXPECT_EQ(file.tags[0].to, expected.frames - 1);
    EXPECT_EQ(file.tags[0].direction, 0);  // forward
    EXPECT_EQ(file.tags[0].name, expected.name);
    // The loop below runs over the frames of the file, so without this count a dropped frame would
    // go unchecked.
    ASSERT_EQ(file.frames.size(), static_cast<size_t>(expected.frames));
    for (size_t i = 0; i < file.frames.size(); ++i) {
        EXPECT_EQ(file.frames[i].duration, milliseconds);
        char png[64];
        // Frame files are numbered in eight hexadecimal digits, so an eleventh frame would be
        // 0000000a.png. A path such as out/ffffffff/00000002.png takes 25 characters and fits the
        // buffer.
        std::snprintf(png, sizeof png, "out/%s/%08zx.png", expected.dir, i);
        ExpectCelIsTheFrame(file, i, dir.File(png));
    }
}

TEST(ExportAseprite, EachAnimationOpensWithItsFramesLayerTagAndTiming)
{
    // The last case also shows that --all includes this format, and that the other outputs and a
    // second thread leave its contents as they are.
    const AsepriteCase cases[] = {
        {"ten_fps", {"--aseprite"}, 100},
        {"six_fps_rounds_to_the_nearest", {"--aseprite", "--fps", "6"}, 167},
        {"opaque_at_3_fps", {"--aseprite", "--opaque", "--fps", "3"}, 333},
        {"with_every_output", {"--all", "-j", "2"}, 100},
    };
    // Both animations have three frames; the canvas of the first, 6 x 5, is the size of its
    // largest frame.
    const ExpectedAnimation animations[] = {{"00000000", "walk0", 6, 5, 3}, {"ffffffff", "dup", 1, 1, 3}};
    for (const AsepriteCase& test : cases) {
        SCOPED_TRACE(test.name);
        TempDir dir;
        const ToolResult run = ExportFixture(dir, test.options);
        ASSERT_EQ(run.status, 0) << run.err;
        for (const ExpectedAnimation& animation : animations) {
            ExpectAnimation(dir, animation, test.milliseconds);
        }
        const std::string manifest = ReadFileText(dir.File("out/manifest.json"));
        // The manifest names the file relative to the output directory, without the "out/" prefix.
        EXPECT_NE(manifest.find("\"aseprite\": \"00000000.aseprite\""), std::string::npos) << manifest;
        EXPECT_NE(manifest.find("\"aseprite\": \"ffffffff.aseprite\""), std::string::npos) << manifest;
    }
}

// Compares the bytes of one animation's file after a run with -j 1 and one with -j 2, so a result
// that depends on the order in which threads finish would show.
TEST(ExportAseprite, OneAndTwoThreadsWriteTheSameFiles)
{
    // Declared outside the loop, because each run has a directory of its own that ends with its
    // pass.
    Bytes files[2];
    for (int threads = 1; threads <= 2; ++threads) {
        TempDir dir;
        ASSERT_EQ(ExportFixture(dir, {"--aseprite", "--no-animations", "-j", std::to_string(threads)}).status, 0);
        files[threads - 1] = ReadFileBytes(dir.File("out/00000000.aseprite"));
        // --no-animations drops the WebP file but must leave the .aseprite file in place.
        EXPECT_FALSE(FileExists(dir.File("out/00000000.webp")));
    }
    EXPECT_TRUE(files[0] == files[1]);
}

TEST(ExportAseprite, NoFileAndNoManifestKeyWithoutTheOption)
{
    TempDir dir;
    ASSERT_EQ(ExportFixture(dir, {}).status, 0);
    EXPECT_FALSE(FileExists(dir.File("out/00000000.aseprite")));
    // Searches for the bare word, so neither the key nor a file name ending in .aseprite may
    // appear.
    EXPECT_EQ(ReadFileText(dir.File("out/manifest.json")).find("aseprite"), std::string::npos);
}

// Prints what ase-parser reads of each file named: the sprite, its layers,
// its tags and each frame's duration and cels, pixels in hex.
constexpr const char* kAseParserScript = R"(const Aseprite = require('ase-parser');
const fs = require('fs');
for (const file of process.argv.slice(2)) {
  const ase = new Aseprite(fs.readFileSync(file), file);
  ase.parse();
  console.log(`sprite ${ase.width}x${ase.height} ${ase.colorDepth} ${ase.numFrames}`);
  for (const layer of ase.layers) console.log(`layer ${layer.name} ${layer.type} ${layer.opacity}`);
  for (const tag of ase.tags) console.log(`tag ${tag.name} ${tag.from}-${tag.to} ${tag.animDirection}`);
  for (const frame of ase.frames) {
    for (const cel of frame.cels) {
      console.log(`frame ${frame.frameDuration} cel ${cel.layerIndex} ${cel.xpos},${cel.ypos} ${cel.w}x${cel.h} ${cel.rawCelData.toString('hex')}`);
    }
  }
}
)";

// Two lowercase digits a byte, high half first, as Node's toString('hex') prints them: 0xAF
// becomes "af". The bytes are unsigned, so the shift stays within 0 to 15.
std::string Hex(const Pixels& pixels)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char byte : pixels) {
        out += kDigits[byte >> 4];
        out += kDigits[byte & 15];
    }
    return out;
}

TEST(ExportAseprite, AnIndependentReaderOfTheFormatReadsTheFilesAlike)
{
#ifdef _WIN32
    // node and its package live on the host; a Windows build's test starts
    // no host program.
    GTEST_SKIP() << "node is not run from the Windows build's tests: the files are not read by a second reader";
#endif
    // Adds npm's global package directory to the path on which node looks for modules. The
    // ${NODE_PATH:+...} part puts the old value and a colon in front just when it is set and not
    // empty.
    const std::string node = "NODE_PATH=\"${NODE_PATH:+$NODE_PATH:}$(npm root -g 2>/dev/null)\" node";
    TempDir dir;
    // A trial run that does nothing but load the package. Failure here means that the reader is
    // absent and skips the test; after this point a failure of the reader fails the test.
    if (RunProgram("/bin/sh", {"sh", "-c", node + " -e \"require('ase-parser')\""}, dir.path()).status != 0) {
        GTEST_SKIP() << "node or the npm package ase-parser was not found (Debian: nodejs, npm; then npm install "
                        "--global ase-parser): the files are not read by a second reader";
    }
    ASSERT_EQ(ExportFixture(dir, {"--aseprite", "--fps", "6"}).status, 0);
    WriteFileText(dir.File("read.js"), kAseParserScript);
    // Runs inside the temporary directory, so the relative names resolve there. The files are
    // given in the order of `animations` below, which the expected text follows.
    const ToolResult run =
        RunProgram("/bin/sh", {"sh", "-c", node + " read.js out/00000000.aseprite out/ffffffff.aseprite"}, dir.path());
    ASSERT_EQ(run.status, 0) << run.err;
    std::string expected;
    const ExpectedAnimation animations[] = {{"00000000", "walk0", 6, 5, 3}, {"ffffffff", "dup", 1, 1, 3}};
    for (const ExpectedAnimation& animation : animations) {
        std::ostringstream lines;
        // Written in the form in which kAseParserScript prints: 32 bits of colour depth and 3
        // frames, then layer type 0 and opacity 255, then the tag's inclusive range.
        lines << "sprite " << animation.width << "x" << animation.height << " 32 3\n"
              << "layer " << animation.name << " 0 255\n"
              << "tag " << animation.name << " 0-2 Forward\n";
        for (int i = 0; i < animation.frames; ++i) {
            char png[64];
            std::snprintf(png, sizeof png, "out/%s/%08x.png", animation.dir, i);
            int width = 0;
            int height = 0;
            Pixels pixels;
            ASSERT_TRUE(ReadPngRgba(dir.File(png), &width, &height, &pixels));
            // One line a frame, since the script prints a line for each cel: a second cel in a
            // frame would add a line and fail the comparison. 167 is 1000 / 6 rounded.
            lines << "frame 167 cel 0 0,0 " << width << "x" << height << " " << Hex(pixels) << "\n";
        }
        expected += lines.str();
    }
    EXPECT_EQ(run.out, expected);
}

}  // namespace
