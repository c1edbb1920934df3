/*
 * Builds the page's HTML as one string: a title and summary, the changed frames, a pair of players
 * for each animation, and the text lists. DiffPageHtml joins the sections, and those with pictures
 * go through Picture, which sets the scaled size and the frame list that the inline script plays.
 * Nothing is read from disk here. The picture paths must match the files diff_page.cpp writes, and
 * text from the containers has to pass through Text before it is put into the markup.
 */
#include "diff/diff_page_html.h"

#include <algorithm>

#include "export_dir/json_text.h"
#include "export_dir/latin1.h"
#include "page/html_escape.h"

namespace {

// The checkerboard lies behind the picture and shows through where pixels are transparent. The
// zero line height keeps the board from growing a strip below the image.
constexpr const char* kStyle =
    "body{font-family:sans-serif;background:#1e1e1e;color:#ddd;margin:1em}\n"
    "h3{font-size:1em;font-weight:normal;font-family:monospace}\n"
    ".board{display:inline-block;line-height:0;background-color:#ccc;"
    "background-image:conic-gradient(#999 25%,#ccc 0 50%,#999 0 75%,#ccc 0);background-size:16px 16px}\n"
    "img{image-rendering:pixelated;image-rendering:crisp-edges}\n"
    "figure{display:inline-block;margin:0 1em 1em 0;vertical-align:top}\n"
    "figcaption{font-size:.9em;color:#aaa}\n"
    "ul,pre{font-family:monospace}\n";

// Plays every animation: each <img> with a data-frames list shows its
// frames in turn, ten a second.
constexpr const char* kScript =
    "const players=[...document.querySelectorAll('img[data-frames]')];\n"
    "players.forEach(p=>{p.frames=JSON.parse(p.dataset.frames);p.at=0;});\n"
    "setInterval(()=>{for(const p of players){if(p.frames.length>1){"
    "p.at=(p.at+1)%p.frames.length;p.src=p.frames[p.at];}}},100);\n";

// Converts first and escapes second: the bytes are Latin-1, while the page declares UTF-8.
std::string Text(const std::string& bytes)
{
    return EscapeHtml(Latin1ToUtf8(bytes));
}

// Pictures are scaled up to about 128 pixels on their longer side, at least
// once, at most eight times, whole times only.
int Zoom(int32_t width, int32_t height)
{
    // The lower bound of 1 avoids a division by zero for an empty picture. A longer side of 20
    // gives 128 / 20 = 6, one of 10 gives 12 and is cut to 8, and one of 200 gives 0 and is raised
    // to 1.
    const int32_t longer = std::max<int32_t>(1, std::max(width, height));
    return std::clamp(128 / longer, 1, 8);
}

// `caption` goes into the markup as it is, so callers pass fixed words, not names. `frames` is a
// JSON array of paths, or empty for a still picture.
std::string Picture(const std::string& src, int32_t width, int32_t height, const std::string& caption,
                    const std::string& frames = "")
{
    const int zoom = Zoom(width, height);
    std::string html = "<figure><div class=\"board\"><img src=\"" + EscapeHtml(src) + "\" width=\"" +
                       std::to_string(width * zoom) + "\" height=\"" + std::to_string(height * zoom) + "\"";
    if (!frames.empty()) {
        // The JSON is full of double quotes, which would end the attribute if they were not
        // escaped. The browser undoes the escaping before the script parses the value.
        html += " data-frames=\"" + EscapeHtml(frames) + "\"";
    }
    return html + " alt=\"\"></div><figcaption>" + caption + "</figcaption></figure>";
}

std::string ChangedFramesHtml(const std::vector<ChangedFrame>& changed)
{
    std::string html = "<h2>Changed frames</h2>\n";
    for (const ChangedFrame& frame : changed) {
        const std::string base = "frames/" + Hex8(frame.animation) + "-" + Hex8(frame.number);
        html += "<section class=\"frame\"><h3>" + FramePlace(frame.animation, frame.number) + " " +
                Text(frame.name) + "</h3>";
        html += Picture(base + "-old.png", frame.oldWidth, frame.oldHeight, "old");
        html += Picture(base + "-new.png", frame.newWidth, frame.newHeight, "new");
        // The same test as in WriteChangedFrames: for frames of different size there is no mark
        // picture to show.
        if (frame.oldWidth == frame.newWidth && frame.oldHeight == frame.newHeight) {
            html += Picture(base + "-mark.png", frame.newWidth, frame.newHeight, "changed pixels");
        }
        html += "</section>\n";
    }
    return html;
}

// An animation found on one side only has an empty map for the other, which becomes a caption such
// as "old: none" in place of a picture.
std::string Player(const std::map<uint32_t, std::string>& frames, int32_t width, int32_t height,
                   const char* caption)
{
    if (frames.empty()) {
        return std::string("<figure><figcaption>") + caption + ": none</figcaption></figure>";
    }
    OrderedJson list = OrderedJson::array();
    for (const auto& [number, file] : frames) {
        list.push_back(file);
    }
    // The image starts with the lowest frame number, which is also entry 0 of the list, where the
    // script starts counting. A list of one frame stays still. All frames share the one width and
    // height given here.
    return Picture(frames.begin()->second, width, height, caption, list.dump());
}

std::string AnimationsHtml(const PageAnimations& played)
{
    std::string html = "<h2>Changed animations</h2>\n";
    for (const auto& [number, animation] : played) {
        html += "<section class=\"animation\"><h3>animation " + Hex8(number) + "</h3>" +
                Player(animation.before, animation.width, animation.height, "old") +
                Player(animation.after, animation.width, animation.height, "new") + "</section>\n";
    }
    return html;
}

// One pass fills both lists, so they keep the order of the change list. The lines under "Every
// change" have the same form as the plain output of PrintChanges, kind then text, and end with the
// summary.
std::string ListedHtml(const ChangeList& list)
{
    std::string listed = "<h2>Frames and files added and removed</h2>\n<ul>\n";
    std::string every = "<h2>Every change</h2>\n<pre>";
    for (const Change& change : list.changes) {
        const std::string line = Text(change.kind + " " + change.text);
        if (change.kind == "frame-added" || change.kind == "frame-removed" || change.kind.rfind("file-", 0) == 0) {
            listed += "<li>" + line + "</li>\n";
        }
        every += line + "\n";
    }
    return listed + "</ul>\n" + every + "summary " + Text(SummaryText(list)) + "</pre>\n";
}

}  // namespace

std::string DiffPageHtml(const std::string& oldPath, const std::string& newPath, const ChangeList& list,
                         const std::vector<ChangedFrame>& changed, const PageAnimations& played)
{
    // The paths come from the command's options, not from a container, so they are converted by
    // GivenToUtf8 instead of Text. The three bytes between them are a right arrow in UTF-8.
    const std::string title = EscapeHtml(GivenToUtf8(oldPath)) + " \xe2\x86\x92 " + EscapeHtml(GivenToUtf8(newPath));
    std::string html = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>morvane-diff: " +
                       title + "</title>\n<style>\n" + kStyle + "</style>\n</head>\n<body>\n<h1>" + title +
                       "</h1>\n<p id=\"summary\">" + Text(SummaryText(list)) + "</p>\n";
    html += ChangedFramesHtml(changed) + AnimationsHtml(played) + ListedHtml(list);
    // The script stands at the end of the body because it looks up the images at once, and they
    // must exist by then.
    return html + "<script>\n" + kScript + "</script>\n</body>\n</html>\n";
}
