// The comparison's page in a real browser: headless Chromium opens the page
// of the demo's container against the container with one frame edited, as
// the demo edits it, but in its top rows only.  Every picture loads, both sides of each changed
// animation play, and the screenshot is the README's.
#include <unistd.h>

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "support/chromium.h"
#include "support/png_read.h"
#include "support/tool_runner.h"
#include "writer/png_writer.h"

namespace {

// sample.dat, and sample.imported.dat with frame 00000000/00000000 edited
// (the red of the visible pixels of its top 40 rows inverted) through the
// export and the import; then the page of their comparison in page/.
void MakeComparison(const TempDir& dir)
{
    ASSERT_EQ(RunProgram(MAKE_SAMPLE_EXE, {"make_sample", "sample.dat"}, dir.path()).status, 0);
    ASSERT_EQ(RunExport(dir.path(), {"-q", "--no-animations", "-o", "edited", "sample.dat"}).status, 0);
    const std::string frame = dir.File("edited/00000000/00000000.png");
    Pixels pixels = PngPixels(frame, 96, 128);
    for (size_t i = 0; i < size_t{96} * 40 * 4; i += 4) {
        if (pixels[i + 3] != 0) {
            pixels[i] = static_cast<unsigned char>(255 - pixels[i]);
        }
    }
    WriteBytes(frame, PngFromLayout(PngLayout{96, 128, 6, 8, false, {}, {}, pixels}));
    ASSERT_EQ(RunImport(dir.path(), {"-q", "sample.dat", "edited"}).status, 0);
    const ToolResult diff = RunProgram(DIFF_EXE, {"morvane-diff", "-o", "page", "sample.dat", "sample.imported.dat"},
                                       dir.path());
    ASSERT_EQ(diff.status, 1) << diff.err;
}

// Gives "pictures N loaded M players P moved Q" once the page has loaded:
// every picture file the page shows or plays, how many of them decode, and
// how many players with more than one frame moved on within a few seconds.
constexpr const char* kPageCheck = R"((async () => {
  const sleep = ms => new Promise(done => setTimeout(done, ms));
  if (document.readyState !== "complete") await new Promise(done => addEventListener("load", done));
  const images = Array.from(document.images);
  const files = [...new Set(images.flatMap(img => img.dataset.frames ? JSON.parse(img.dataset.frames) : [img.getAttribute("src")]))];
  const decoded = await Promise.all(files.map(file => {
    const picture = new Image();
    picture.src = file;
    return picture.decode().then(() => 1, () => 0);
  }));
  const loaded = decoded.reduce((a, b) => a + b, 0);
  const players = images.filter(img => img.dataset.frames && JSON.parse(img.dataset.frames).length > 1);
  const before = players.map(img => img.src);
  const moved = () => players.filter((img, i) => img.src !== before[i]).length;
  for (let i = 0; i < 100 && moved() < players.length; ++i) await sleep(50);
  return `pictures ${files.length} loaded ${loaded} players ${players.length} moved ${moved()}`;
})())";

}  // namespace

TEST(DiffPageInChromium, EveryPictureLoadsAndTheChangedAnimationPlays)
{
    if (access(kChromium, X_OK) != 0) {
        GTEST_SKIP() << "Chromium is not installed: install the Debian package chromium to run this test";
    }
    TempDir demo;
    ASSERT_NO_FATAL_FAILURE(MakeComparison(demo));
    TempDir profile;
    Browser browser(profile.path());
    Tab tab(&browser);
    ASSERT_TRUE(tab.Started()) << "Chromium did not start";
    ASSERT_TRUE(tab.Open(demo.File("page/index.html")));
    // One changed frame (old, new, marked) and its animation of eight frames
    // playing old beside new.
    EXPECT_EQ(tab.Evaluate(kPageCheck), "pictures 19 loaded 19 players 2 moved 2");
    const std::string shot = tab.Screenshot();
    ASSERT_TRUE(shot.starts_with("\x89PNG\r\n\x1a\n")) << "no screenshot";
    WriteFileText("diff_in_chromium.png", shot);
}
