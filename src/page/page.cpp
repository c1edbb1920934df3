// The page itself: one HTML file with its style and script inline, so that
// the directory can be moved or zipped and the page still opens.  Frames are
// referenced by relative path and loaded only when their animation comes
// into view; only animations in view run.
#include "page/page.h"

#include <algorithm>
#include <cstdio>

#include "common/text_format.h"
#include "page/html_escape.h"

namespace {

// The page is joined from fixed pieces with the variable text between them. This one ends inside
// the title element, so what follows it must already be escaped.
constexpr const char* kHeadStart = R"(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>)";

// A stage takes its size from --w, --h and --zoom: 16 by 16 at zoom 2 gives 32 by 32 pixels before
// any image has loaded, so an arriving frame does not shift the layout. The zoom slider therefore
// only has to set --zoom on the root, while the large view sets all three on its own stage. An
// export's frames sit at the top left of the stage, those of a run in its middle. Where
// image-rendering is given twice, a browser keeps the last value it knows.
constexpr const char* kHeadEnd = R"(</title>
<style>
:root { --zoom: 2; color-scheme: light dark; font: 14px/1.4 system-ui, sans-serif;
  --checkerboard: repeating-conic-gradient(#c8c8c8 0 25%, #f0f0f0 0 50%) 0 0 / 16px 16px;
  --backdrop: var(--checkerboard); }
:root[data-background="black"] { --backdrop: #000; }
:root[data-background="white"] { --backdrop: #fff; }
body { margin: 0; }
header { position: sticky; top: 0; z-index: 1; display: flex; flex-wrap: wrap; align-items: center;
  gap: .5em 1.5em; padding: .6em 1em; background: Canvas; border-bottom: 1px solid #8886; }
h1 { margin: 0; font-size: 1.1em; }
header label { display: inline-flex; align-items: center; gap: .4em; }
#background { display: inline-flex; align-items: center; gap: .8em; }
#background label { gap: .2em; }
#fps { width: 4em; }
.hint { opacity: .7; }
main { display: flex; flex-wrap: wrap; align-items: flex-start; gap: 1em; padding: 1em; }
.anim { margin: 0; padding: .5em; border: 1px solid #8886; border-radius: 6px; }
.stage { display: grid; place-items: center; box-sizing: content-box; padding: 0; border: 0; background: var(--backdrop);
  width: calc(var(--w) * var(--zoom) * 1px); height: calc(var(--h) * var(--zoom) * 1px); cursor: zoom-in; }
body[data-source="export"] .stage { place-items: start; }
.frame { zoom: var(--zoom); image-rendering: pixelated; image-rendering: crisp-edges; }
figcaption { margin-top: .3em; max-width: max(12em, calc(var(--w) * var(--zoom) * 1px)); overflow-wrap: anywhere; }
.meta { opacity: .7; }
.empty .stage { cursor: default; }
dialog { max-width: 95vw; max-height: 95vh; padding: 1em; }
dialog::backdrop { background: #000a; }
.bar { display: flex; align-items: center; gap: 1em; margin-bottom: .8em; }
.bar button { margin-left: auto; }
dialog .stage { margin: 0 auto; cursor: default; }
.strip { display: flex; gap: .6em; overflow-x: auto; margin-top: 1em; padding-bottom: .5em; }
.strip figure { margin: 0; padding: .3em; border: 2px solid transparent; text-align: center; }
.strip figure.current { border-color: Highlight; }
.strip .frame { background: var(--backdrop); }
.strip figcaption { font-size: .9em; max-width: none; }
</style>
</head>
)";

// Ends inside the value attribute of the rate input, and kControlsEnd begins with the closing
// quote, so only the number may come between them. The script reads it back as defaultValue: it is
// both the rate the page starts at and the one rate at which WebP files play.
constexpr const char* kControlsStart = R"(<button id="play" type="button">Pause</button>
<label>Frames per second <input id="fps" type="number" min="1" max="1000" value=")";

// The slider's 2 has to agree with the --zoom of 2 in the style, because the script does not read
// the slider until it is moved. The header is closed here and main is left open for the figures;
// kTail closes it.
constexpr const char* kControlsEnd = R"("></label>
<label>Zoom <input id="zoom" type="range" min="1" max="8" value="2"> <output id="zoom-value">2&times;</output></label>
<span id="background" role="radiogroup" aria-label="Background">Background
<label><input type="radio" name="background" value="checkerboard" checked>checkerboard</label>
<label><input type="radio" name="background" value="black">black</label>
<label><input type="radio" name="background" value="white">white</label></span>
<span class="hint">Click an animation to see its frames.</span>
</header>
<main>
)";

// The observer makes a player when a figure first comes within 200 pixels of the view, and place
// chooses its WebP file or its frames. Each change of rate or of play and pause goes through
// restart, which asks place again for every known figure. With a first rate of 10, entering 20
// moves animations from their WebP files to frames stepped every 50 ms, and entering 10 moves them
// back. A frame still loading holds its player's index; one that failed counts as complete with
// width 0, so the index moves on and the old picture stays.
constexpr const char* kTail = R"(</main>
<dialog id="large">
<div class="bar"><b id="large-title"></b><span id="large-meta" class="meta"></span><button id="large-close" type="button">Close</button></div>
<div class="stage"><img class="frame" alt=""></div>
<div class="strip"></div>
</dialog>
<script>
"use strict";
const root = document.documentElement;
const playButton = document.getElementById("play");
const fpsInput = document.getElementById("fps");
const zoomInput = document.getElementById("zoom");
const zoomValue = document.getElementById("zoom-value");
const dialog = document.getElementById("large");
const largeStage = dialog.querySelector(".stage");
const strip = dialog.querySelector(".strip");
const frameType = document.body.dataset.source === "export" ? ".png" : ".jpg";
// An export's WebP files play at the rate it was made with, the page's first rate.
const webpRate = Number(fpsInput.defaultValue);

// A player shows an animation's frames one after another in one image.  Its
// frames load when it first runs; a frame that has not loaded yet holds the
// animation back, and one that cannot load is passed over.  An animation with
// a WebP file plays that file instead while the page plays at its rate.
const running = new Set();
let playing = true;
let timer = 0;

function sourcesOf(figure) {
  return figure.dataset.frames.split(" ").map(number => figure.dataset.dir + "/" + number + frameType);
}

// A new player shows nothing until it is placed (or given its first frame).
function newPlayer(img, sources, onStep) {
  return { img, sources, images: null, index: 0, onStep, onWebp: null };
}

function step(player) {
  if (player.sources.length < 2) return;
  if (!player.images) {
    player.images = player.sources.map(source => {
      const image = new Image();
      image.src = source;
      return image;
    });
  }
  const next = (player.index + 1) % player.sources.length;
  const image = player.images[next];
  if (!image.complete) return;
  player.index = next;
  if (image.naturalWidth > 0) player.img.src = player.sources[next];
  if (player.onStep) player.onStep(next);
}

function tick() {
  for (const player of running) step(player);
}

function framesPerSecond() {
  const value = Number(fpsInput.value);
  return value >= 1 && value <= 1000 ? value : webpRate;
}

const players = new Map();
const inView = new Set();

// Puts an animation of the page on its WebP file or on its frames, running
// while it is in view.
function place(figure) {
  const player = players.get(figure);
  if (!player) return;
  const onWebp = Boolean(figure.dataset.webp) && playing && framesPerSecond() === webpRate;
  if (onWebp !== player.onWebp) {
    player.onWebp = onWebp;
    player.img.src = onWebp ? figure.dataset.webp : player.sources[player.index];
  }
  if (!onWebp && inView.has(figure)) {
    running.add(player);
  } else {
    running.delete(player);
  }
}

function restart() {
  clearInterval(timer);
  timer = playing ? setInterval(tick, 1000 / framesPerSecond()) : 0;
  for (const figure of players.keys()) place(figure);
}

playButton.addEventListener("click", () => {
  playing = !playing;
  playButton.textContent = playing ? "Pause" : "Play";
  restart();
});
fpsInput.addEventListener("input", restart);
zoomInput.addEventListener("input", () => {
  root.style.setProperty("--zoom", zoomInput.value);
  zoomValue.textContent = zoomInput.value + "\u00d7";
});
for (const choice of document.querySelectorAll("#background input")) {
  choice.addEventListener("change", () => { root.dataset.background = choice.value; });
  if (choice.checked) root.dataset.background = choice.value;
}

const observer = new IntersectionObserver(entries => {
  for (const entry of entries) {
    const figure = entry.target;
    if (entry.isIntersecting) {
      inView.add(figure);
      if (!players.has(figure)) players.set(figure, newPlayer(figure.querySelector(".frame"), sourcesOf(figure), null));
    } else {
      inView.delete(figure);
    }
    place(figure);
  }
}, { rootMargin: "200px" });

let largePlayer = null;

function openLarge(figure) {
  const sources = sourcesOf(figure);
  const numbers = figure.dataset.frames.split(" ");
  const names = Array.from(figure.querySelectorAll(".names li"), item => item.textContent);
  const width = Number(figure.style.getPropertyValue("--w"));
  const height = Number(figure.style.getPropertyValue("--h"));
  document.getElementById("large-title").textContent = figure.querySelector("figcaption b").textContent;
  document.getElementById("large-meta").textContent = figure.querySelector(".meta").textContent;
  // The large view is as big as the window allows, never smaller than the page's zoom.
  const fit = Math.floor(Math.min(innerWidth * 0.8 / width, innerHeight * 0.5 / height));
  largeStage.style.setProperty("--w", width);
  largeStage.style.setProperty("--h", height);
  largeStage.style.setProperty("--zoom", Math.max(Number(zoomInput.value), Math.min(fit, 16)));
  strip.replaceChildren(...numbers.map((number, i) => {
    const item = document.createElement("figure");
    const img = document.createElement("img");
    img.className = "frame";
    img.alt = "";
    img.src = sources[i];
    const caption = document.createElement("figcaption");
    caption.append(number);
    if (names[i]) caption.append(document.createElement("br"), names[i]);
    item.append(img, caption);
    return item;
  }));
  const items = strip.children;
  items[0].classList.add("current");
  largePlayer = newPlayer(largeStage.querySelector(".frame"), sources, index => {
    strip.querySelector(".current")?.classList.remove("current");
    items[index].classList.add("current");
  });
  largePlayer.img.src = sources[0];
  running.add(largePlayer);
  dialog.showModal();
}

dialog.addEventListener("close", () => {
  running.delete(largePlayer);
  largePlayer = null;
  strip.replaceChildren();
});
dialog.addEventListener("click", event => {
  if (event.target === dialog) dialog.close();
});
document.getElementById("large-close").addEventListener("click", () => dialog.close());

for (const figure of document.querySelectorAll(".anim[data-frames]")) {
  observer.observe(figure);
  figure.querySelector(".stage").addEventListener("click", () => openLarge(figure));
}
restart();
</script>
</body>
</html>
)";

// The script builds paths from this text, so it must be spelled as the files are named: in the
// form "%08x", 26 is 0000001a.
std::string HexName(uint32_t value)
{
    return HexDigits(value, 8);
}

// Only a count of 1 keeps the bare word: 0 gives "0 frames" and 1 gives "1 frame". The word must
// be one that takes a plain "s".
std::string Plural(size_t count, const char* word)
{
    return std::to_string(count) + " " + word + (count == 1 ? "" : "s");
}

// One animation: its player, its caption and, when any of its frames is
// named, the names in frame order for the large view.
void AppendAnimation(const PageAnimation& animation, std::string* page)
{
    const std::string number = HexName(animation.number);
    // This figure has no data-frames, so the script's selector passes it over and it gets neither
    // a player nor a click handler. Its 16 by 16 only gives the empty stage a size. Returning here
    // also keeps frames[0] below from being read in an empty vector.
    if (animation.frames.empty()) {
        *page += "<figure class=\"anim empty\" style=\"--w:16;--h:16\"><div class=\"stage\"></div><figcaption><b>" +
                 number + "</b><br><span class=\"meta\">no readable frames</span></figcaption></figure>\n";
        return;
    }
    // The stage must hold the largest width and the largest height, which may come from different
    // frames: 10 by 40 and 30 by 20 make it 30 by 40.
    int width = 0;
    int height = 0;
    bool sameSize = true;
    bool named = false;
    std::string frames;
    for (const PageFrame& frame : animation.frames) {
        width = std::max(width, frame.width);
        height = std::max(height, frame.height);
        // Comparing with the first frame is enough, since frames that all equal it equal each
        // other. Once one differs the flag stays false, and the caption says "up to" before the
        // size.
        sameSize = sameSize && frame.width == animation.frames[0].width && frame.height == animation.frames[0].height;
        named = named || !frame.name.empty();
        // The space goes between numbers only, because the script splits data-frames at every
        // space: one at either end would add an empty number and so a path to no frame.
        if (!frames.empty()) {
            frames += ' ';
        }
        frames += HexName(frame.number);
    }
    // The first frame's name stands for the whole animation in the caption. If it has none the
    // caption says "no name", even when later frames are named; their names appear in the large
    // view.
    const PageFrame& first = animation.frames[0];
    // This already holds an HTML entity, so it goes into the page as it is; escaping it would show
    // the entity's letters instead of the sign.
    const std::string size = std::to_string(width) + "&times;" + std::to_string(height);

    *page += "<figure class=\"anim\" data-dir=\"" + number + "\" data-frames=\"" + frames + "\" style=\"--w:" +
             std::to_string(width) + ";--h:" + std::to_string(height) + "\"";
    // Without this attribute the script plays the animation from its frames at every rate. The
    // image itself is written with no src in either case, so nothing is fetched for it until the
    // script sets one.
    if (animation.webp) {
        *page += " data-webp=\"" + number + ".webp\"";
    }
    *page += "><button class=\"stage\" type=\"button\" title=\"Show every frame\"><img class=\"frame\" alt=\"\">"
             "</button><figcaption><b>" +
             number + "</b> " +
             (first.name.empty() ? std::string("<i>no name</i>") : "<span class=\"name\">" + EscapeHtml(first.name) + "</span>") +
             "<br><span class=\"meta\">" + Plural(animation.frames.size(), "frame") + " &middot; " +
             (sameSize ? size : "up to " + size) + "</span></figcaption>";
    // The large view matches names to frames by position, so once one frame is named every frame
    // needs an item, even an empty one. With the names "a", "" and "c", leaving out the second
    // would put "c" under the second frame. The list is hidden because it only carries data for
    // the script.
    if (named) {
        *page += "<ol class=\"names\" hidden>";
        // HTML lets the end tag of a list item be left out: the next item or the end of the list
        // closes it, so the text the script reads is the name alone.
        for (const PageFrame& frame : animation.frames) {
            *page += "<li>" + EscapeHtml(frame.name);
        }
        *page += "</ol>";
    }
    *page += "</figure>\n";
}

}  // namespace

// Joins the page in document order: head, heading and controls, one figure for each animation,
// then the dialog and the script. Elements opened in one piece are closed in a later one, so the
// pieces cannot change places. The result depends on the content alone, as no file is opened here.
std::string AnimationPage(const PageContent& content)
{
    const bool fromExport = content.source == PageSource::kExport;
    // An animation without frames still counts as an animation: one with 3 frames and one with
    // none give "2 animations, 3 frames".
    size_t frameCount = 0;
    for (const PageAnimation& animation : content.animations) {
        frameCount += animation.frames.size();
    }
    const std::string counts = Plural(content.animations.size(), "animation") + ", " + Plural(frameCount, "frame");
    // Escaped once for both places that show it, the title and the heading. A page for a run shows
    // it in neither.
    const std::string container = EscapeHtml(content.container);

    std::string page = kHeadStart;
    page += fromExport ? "Export of " + container : std::string("Animation preview");
    page += kHeadEnd;
    // The style reads data-source to place the frames in their stage, and the script to choose the
    // extension: .png for an export, .jpg for a run.
    page += fromExport ? "<body data-source=\"export\">\n" : "<body data-source=\"run\">\n";
    // The header stays open after the heading, so that the controls share its sticky bar;
    // kControlsEnd closes it.
    page += "<header>\n<h1>" + (fromExport ? container + ": " + counts : counts) + "</h1>\n";
    page += kControlsStart + std::to_string(content.fps) + kControlsEnd;
    // The controls and the script are written for an empty page too; the script's loop over the
    // figures then finds none.
    if (content.animations.empty()) {
        page += fromExport ? "<p>The export holds no animation.</p>\n"
                           : "<p>No animation directories here. Run MorvaneExtractor in this directory first.</p>\n";
    }
    // The figures keep the order of the vector, as nothing is sorted here; the caller has to hand
    // the animations over by number.
    for (const PageAnimation& animation : content.animations) {
        AppendAnimation(animation, &page);
    }
    // The script runs as soon as the browser reaches it and looks up the controls and figures at
    // once, so it must come after all of them.
    page += kTail;
    return page;
}
