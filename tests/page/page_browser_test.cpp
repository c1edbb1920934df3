// The animation page in a real browser: headless Chromium, driven over its
// DevTools pipe, opens the pages the demo's programs write (morvane-preview's
// for the tool's run, morvane-export's index.html with and without WebP
// files).  The page's DOM shows that every animation's frames load, that the
// animations run and that clicking one shows its frames with their names;
// screenshots show the WebP files playing and the transparent pixels over
// the chosen background.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/chromium.h"
#include "support/png_read.h"
#include "support/tool_runner.h"

namespace {

// The demo's working directory: the sample container extracted and the page
// written, as `cmake --workflow --preset demo` leaves it.
void MakeDemo(const TempDir& dir)
{
    ASSERT_EQ(RunProgram(MAKE_SAMPLE_EXE, {"make_sample", "sample.dat"}, dir.path()).status, 0);
    InstallConverter(dir.path());
    ASSERT_EQ(RunExtractor(dir.path(), {"sample.dat"}).status, 0);
    ToolResult preview = RunProgram(PREVIEW_EXE, {"morvane-preview"}, dir.path());
    ASSERT_EQ(preview.status, 0) << preview.err;
    ASSERT_EQ(preview.err, "");
}

// Runs in the page once it has loaded.  Gives one line without quotes:
// how many animations there are and how many show a loaded frame; then, with
// `full`, how many of those with more than one frame moved on to another
// frame within a few hundred milliseconds (or a few seconds on a busy
// machine), and how many large views showed a strip of every frame, each
// loaded with its number and name under it.
constexpr const char* kPageCheck = R"(async full => {
  const sleep = ms => new Promise(done => setTimeout(done, ms));
  if (document.readyState !== "complete") await new Promise(done => addEventListener("load", done));
  const figures = Array.from(document.querySelectorAll(".anim"));
  const images = figures.map(figure => figure.querySelector(".stage img"));
  const loaded = () => images.filter(img => img && img.complete && img.naturalWidth > 0).length;
  for (let i = 0; i < 200 && loaded() < figures.length; ++i) await sleep(50);
  const shown = loaded();
  if (!full) return `animations ${figures.length} shown ${shown}`;
  const moving = figures.filter(figure => figure.dataset.frames.includes(" ")).length;
  const before = images.map(img => img.src);
  await sleep(400);
  const changed = () => images.filter((img, i) => img.src !== before[i]).length;
  for (let i = 0; i < 100 && changed() < moving; ++i) await sleep(50);
  const moved = changed();
  let opened = 0;
  for (const figure of figures) {
    figure.querySelector(".stage").click();
    const numbers = figure.dataset.frames.split(" ");
    const names = Array.from(figure.querySelectorAll(".names li"), item => item.textContent);
    const strip = Array.from(document.querySelectorAll("#large .strip figure"));
    await Promise.all(strip.map(item => item.querySelector("img").decode().catch(() => {})));
    const whole = strip.length === numbers.length && strip.every((item, i) =>
        item.querySelector("img").naturalWidth > 0 && item.querySelector("figcaption").textContent === numbers[i] + (names[i] ?? ""));
    if (document.getElementById("large").open && whole) ++opened;
    document.getElementById("large-close").click();
  }
  return `animations ${figures.length} shown ${shown} moving ${moving} moved ${moved} opened ${opened}`;
})";

// The page check as an expression.
std::string CheckPage(bool full)
{
    return std::string("(") + kPageCheck + ")(" + (full ? "true" : "false") + ")";
}

// An RGBA picture: a screenshot or a frame.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgba;

    const unsigned char* At(int x, int y) const { return &rgba[4 * (static_cast<size_t>(y) * width + x)]; }
};

Picture ReadPicture(const std::string& png)
{
    Picture picture;
    EXPECT_TRUE(ReadBackPngRgba(Bytes(png.begin(), png.end()), &picture.width, &picture.height, &picture.rgba));
    return picture;
}

// Where an animation's stage lies on the screen, in CSS pixels, and its
// directory and frame numbers.
struct Stage {
    std::string dir;
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
    std::vector<std::string> frames;
};

// Each animation of the page as "DIR LEFT TOP WIDTH HEIGHT FRAME...", ended
// by a semicolon (the answer's strings are read without unescaping).
constexpr const char* kStages = R"(Array.from(document.querySelectorAll(".anim"), figure => {
  const box = figure.querySelector(".stage").getBoundingClientRect();
  return [figure.dataset.dir, box.left, box.top, box.width, box.height, figure.dataset.frames].join(" ") + ";";
}).join(""))";

std::vector<Stage> ParseStages(const std::string& text)
{
    std::vector<Stage> stages;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line, ';');) {
        std::istringstream fields(line);
        Stage stage;
        fields >> stage.dir >> stage.left >> stage.top >> stage.width >> stage.height;
        for (std::string frame; fields >> frame;) {
            stage.frames.push_back(frame);
        }
        stages.push_back(stage);
    }
    return stages;
}

// The stage's pixels in a screenshot.
std::vector<unsigned char> StagePixels(const Picture& shot, const Stage& stage)
{
    std::vector<unsigned char> pixels;
    const int left = static_cast<int>(std::ceil(stage.left));
    const int top = static_cast<int>(std::ceil(stage.top));
    for (int y = top; y < std::min(shot.height, static_cast<int>(stage.top + stage.height)); ++y) {
        for (int x = left; x < std::min(shot.width, static_cast<int>(stage.left + stage.width)); ++x) {
            pixels.insert(pixels.end(), shot.At(x, y), shot.At(x, y) + 4);
        }
    }
    return pixels;
}

// How many of the stages of animations with more than one frame change in
// a few screenshots taken over two seconds at most.
int MovingStages(Tab* tab, const std::vector<Stage>& stages)
{
    const Picture first = ReadPicture(tab->Screenshot());
    std::vector<bool> moved(stages.size(), false);
    for (int shot = 0; shot < 15; ++shot) {
        usleep(150000);
        const Picture later = ReadPicture(tab->Screenshot());
        for (size_t i = 0; i < stages.size(); ++i) {
            moved[i] = moved[i] || StagePixels(later, stages[i]) != StagePixels(first, stages[i]);
        }
    }
    int count = 0;
    for (size_t i = 0; i < stages.size(); ++i) {
        count += stages[i].frames.size() > 1 && moved[i] ? 1 : 0;
    }
    return count;
}

struct Sample {
    int x = 0;  // in the frames
    int y = 0;
    std::array<unsigned char, 3> rgb{};  // of an opaque sample
};

// The pixels of an animation that every frame leaves transparent, and those
// every frame covers with one opaque colour, each with its eight neighbours
// alike, so that a screen pixel off by one still shows it.
void SteadyPixels(const std::vector<Picture>& frames, std::vector<Sample>* transparent, std::vector<Sample>* opaque)
{
    int width = 0;
    int height = 0;
    for (const Picture& frame : frames) {
        width = std::max(width, frame.width);
        height = std::max(height, frame.height);
    }
    // 0: transparent in every frame, 1: one opaque colour in every frame, 2: neither.
    std::vector<int> kind(static_cast<size_t>(width * height), 0);
    std::vector<std::array<unsigned char, 3>> colour(kind.size());
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const size_t at = static_cast<size_t>(y * width + x);
            for (size_t f = 0; f < frames.size(); ++f) {
                const Picture& frame = frames[f];
                const unsigned char* pixel = x < frame.width && y < frame.height ? frame.At(x, y) : nullptr;
                const unsigned char alpha = pixel == nullptr ? 0 : pixel[3];
                const std::array<unsigned char, 3> rgb =
                    pixel == nullptr ? std::array<unsigned char, 3>{} : std::array{pixel[0], pixel[1], pixel[2]};
                const int here = alpha == 0 ? 0 : alpha == 255 ? 1 : 2;
                if (f == 0) {
                    kind[at] = here;
                    colour[at] = rgb;
                } else if (here != kind[at] || (here == 1 && rgb != colour[at])) {
                    kind[at] = 2;
                }
            }
        }
    }
    for (int y = 1; y + 1 < height; ++y) {
        for (int x = 1; x + 1 < width; ++x) {
            const size_t at = static_cast<size_t>(y * width + x);
            bool alike = kind[at] != 2;
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    const size_t near = static_cast<size_t>((y + dy) * width + x + dx);
                    alike = alike && kind[near] == kind[at] && colour[near] == colour[at];
                }
            }
            if (alike) {
                (kind[at] == 0 ? transparent : opaque)->push_back(Sample{x, y, colour[at]});
            }
        }
    }
}

bool Near(const unsigned char* pixel, std::array<unsigned char, 3> rgb)
{
    for (int k = 0; k < 3; ++k) {
        if (std::abs(pixel[k] - rgb[k]) > 2) {
            return false;
        }
    }
    return true;
}

constexpr std::array<unsigned char, 3> kBlack{0, 0, 0};
constexpr std::array<unsigned char, 3> kWhite{255, 255, 255};
// The checkerboard's two greys.
constexpr std::array<unsigned char, 3> kDark{0xc8, 0xc8, 0xc8};
constexpr std::array<unsigned char, 3> kLight{0xf0, 0xf0, 0xf0};

// What one background shows under the ball's steady pixels in `shot`: which
// of the four colours its transparent pixels show, and whether its floor is
// shown in its own colour.
std::string ShownLine(const char* background, const Picture& shot, const Stage& ball,
                      const std::vector<Sample>& transparent, const std::vector<Sample>& opaque)
{
    constexpr int kZoom = 2;  // the page's first zoom
    auto screen = [&](const Sample& sample) {
        const int x = static_cast<int>(ball.left + kZoom * sample.x + kZoom / 2.0);
        const int y = static_cast<int>(ball.top + kZoom * sample.y + kZoom / 2.0);
        return shot.At(std::clamp(x, 0, shot.width - 1), std::clamp(y, 0, shot.height - 1));
    };
    int black = 0;
    int white = 0;
    int dark = 0;
    int light = 0;
    int other = 0;
    for (const Sample& sample : transparent) {
        const unsigned char* pixel = screen(sample);
        black += Near(pixel, kBlack) ? 1 : 0;
        white += Near(pixel, kWhite) ? 1 : 0;
        dark += Near(pixel, kDark) ? 1 : 0;
        light += Near(pixel, kLight) ? 1 : 0;
        other += Near(pixel, kBlack) || Near(pixel, kWhite) || Near(pixel, kDark) || Near(pixel, kLight) ? 0 : 1;
    }
    int floor = 0;
    for (const Sample& sample : opaque) {
        floor += Near(screen(sample), sample.rgb) ? 1 : 0;
    }
    std::ostringstream line;
    line << background << ":";
    if (black == static_cast<int>(transparent.size())) {
        line << " black";
    } else if (white == static_cast<int>(transparent.size())) {
        line << " white";
    } else if (dark > 0 && light > 0 && dark + light == static_cast<int>(transparent.size())) {
        line << " checkerboard";
    } else {
        line << " mixed (black " << black << " white " << white << " dark " << dark << " light " << light
             << " other " << other << ")";
    }
    line << (floor == static_cast<int>(opaque.size()) ? ", floor shown" : ", floor not shown") << "\n";
    return line.str();
}

// The sample's bouncing ball, drawn on a transparent background, on each
// background of the page's control: its transparent pixels show the
// background, the checkerboard's two greys both, and its floor its own
// colour.  Gives a line for each background, as a failure reads best.
std::string BackgroundsOfTheBall(Tab* tab, const std::string& exportDir)
{
    const std::string ballDir = tab->Evaluate(R"(Array.from(document.querySelectorAll(".anim"))
      .find(figure => figure.querySelector(".name")?.textContent === "ball01").dataset.dir)");
    Stage ball;
    for (const Stage& stage : ParseStages(tab->Evaluate(kStages))) {
        if (stage.dir == ballDir) {
            ball = stage;
        }
    }
    EXPECT_FALSE(ball.frames.empty()) << "no ball01 in the page";
    std::vector<Picture> frames;
    for (const std::string& frame : ball.frames) {
        const Bytes png = ReadFileBytes(exportDir + "/" + ball.dir + "/" + frame + ".png");
        frames.push_back(ReadPicture(std::string(png.begin(), png.end())));
    }
    std::vector<Sample> transparent;
    std::vector<Sample> opaque;
    SteadyPixels(frames, &transparent, &opaque);
    EXPECT_GT(transparent.size(), 500U);
    EXPECT_GT(opaque.size(), 50U);

    std::string report;
    for (const char* background : {"black", "white", "checkerboard"}) {
        tab->Evaluate(std::string("document.querySelector('#background input[value=\"") + background +
                      "\"]').click(); 'clicked'");
        report += ShownLine(background, ReadPicture(tab->Screenshot()), ball, transparent, opaque);
    }
    return report;
}

constexpr const char* kAllBackgrounds =
    "black: black, floor shown\nwhite: white, floor shown\ncheckerboard: checkerboard, floor shown\n";

// How many animations of the page show their WebP file, and how many a PNG
// frame.
constexpr const char* kImageKinds = R"((() => {
  const images = Array.from(document.querySelectorAll(".anim .stage img"));
  const webp = images.filter(img => img.src.endsWith(".webp")).length;
  const png = images.filter(img => /\/[0-9a-f]{8}\.png$/.test(img.src)).length;
  return `webp ${webp} png ${png}`;
})())";

// The sample exported by the demo's command line, and once more without
// animations.
void MakeExports(const TempDir& dir)
{
    ASSERT_EQ(RunProgram(MAKE_SAMPLE_EXE, {"make_sample", "sample.dat"}, dir.path()).status, 0);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"morvane-export", "-q", "-o", "export", "sample.dat"},
          std::vector<std::string>{"morvane-export", "-q", "--no-animations", "-o", "frames", "sample.dat"}}) {
        const ToolResult run = RunProgram(EXPORT_EXE, args, dir.path());
        ASSERT_EQ(run.status, 0) << run.err;
    }
}

// Saves what the tab shows beside the test program, as the README's
// screenshots are made.
void SaveScreenshot(Tab* tab, const char* file)
{
    const std::string shot = tab->Screenshot();
    ASSERT_TRUE(shot.starts_with("\x89PNG\r\n\x1a\n")) << "no screenshot";
    WriteFileText(file, shot);
}

// A directory for the demo's files and a browser with one tab; skipped
// without Chromium.
class PageInChromium : public testing::Test {
protected:
    void SetUp() override
    {
        if (access(kChromium, X_OK) != 0) {
            GTEST_SKIP() << "Chromium is not installed: install the Debian package chromium to run this test";
        }
        browser_ = std::make_unique<Browser>(profile_.path());
        tab_ = std::make_unique<Tab>(browser_.get());
        ASSERT_TRUE(tab_->Started()) << "Chromium did not start";
    }

    TempDir demo_;
    Tab& tab() { return *tab_; }

private:
    TempDir profile_;
    std::unique_ptr<Browser> browser_;
    std::unique_ptr<Tab> tab_;
};

}  // namespace

TEST_F(PageInChromium, EveryAnimationOfTheDemoLoadsAndRuns)
{
    ASSERT_NO_FATAL_FAILURE(MakeDemo(demo_));
    ASSERT_TRUE(tab().Open(demo_.File("preview.html")));
    // The demo has 6 animations, 5 of them with more than one frame.
    EXPECT_EQ(tab().Evaluate(CheckPage(true)), "animations 6 shown 6 moving 5 moved 5 opened 6");
    SaveScreenshot(&tab(), "preview_in_chromium.png");
}

// The export's page plays every animation from its WebP file, or from its
// frames when the page's rate is not the export's or there are no WebP
// files, over the background chosen.
TEST_F(PageInChromium, TheExportsAnimationsPlayOverTheChosenBackground)
{
    ASSERT_NO_FATAL_FAILURE(MakeExports(demo_));

    // With WebP files: every animation shows its file, and the files play.
    ASSERT_TRUE(tab().Open(demo_.File("export/index.html")));
    EXPECT_EQ(tab().Evaluate(CheckPage(false)), "animations 6 shown 6");
    EXPECT_EQ(tab().Evaluate(kImageKinds), "webp 6 png 0");
    const std::vector<Stage> stages = ParseStages(tab().Evaluate(kStages));
    ASSERT_EQ(stages.size(), 6U);
    EXPECT_EQ(MovingStages(&tab(), stages), 5);
    EXPECT_EQ(BackgroundsOfTheBall(&tab(), demo_.File("export")), kAllBackgrounds);
    SaveScreenshot(&tab(), "export_in_chromium.png");

    // At another rate the animations play frame by frame, and clicking one
    // shows its frames with their names.
    tab().Evaluate(R"(fpsInput.value = "20"; fpsInput.dispatchEvent(new Event("input")); "set")");
    EXPECT_EQ(tab().Evaluate(CheckPage(true)), "animations 6 shown 6 moving 5 moved 5 opened 6");
    EXPECT_EQ(tab().Evaluate(kImageKinds), "webp 0 png 6");

    // Without WebP files: the frames play at the export's rate.
    ASSERT_TRUE(tab().Open(demo_.File("frames/index.html")));
    EXPECT_EQ(tab().Evaluate(CheckPage(true)), "animations 6 shown 6 moving 5 moved 5 opened 6");
    EXPECT_EQ(tab().Evaluate(kImageKinds), "webp 0 png 6");
    EXPECT_EQ(BackgroundsOfTheBall(&tab(), demo_.File("frames")), kAllBackgrounds);
}
