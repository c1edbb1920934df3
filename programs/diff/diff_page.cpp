/*
 * Writes the page directory of a comparison: changed frames as PNG files, the frames of touched
 * animations, diff.json and index.html. WriteDiffPage drives it. The change list tells which
 * animations to play, each side's frames are cut from their sheets and written, and the relative
 * path of each written file is noted in a PageAnimations map. That map is then handed to
 * DiffPageHtml, so the pictures have to be written before the HTML is built. A failed write ends
 * the run with the reason in *error and leaves the files already written in place.
 */
#include "diff/diff_page.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>

#include "codec/png_encode.h"
#include "codec/sheet_decode.h"
#include "diff/diff_page_html.h"
#include "diff/pixel_compare.h"
#include "export_dir/latin1.h"
#include "platform/files.h"

namespace {

// The size test comes first so that an empty buffer skips fwrite and still leaves a finished,
// empty file. FinishOutputFile is reached only after all bytes were accepted, and its failure
// counts as a failed write too.
bool WriteBytes(const std::string& path, const void* data, size_t size, std::string* error)
{
    OutputFile file = CreateOutputFile(path.c_str());
    if (file == nullptr) {
        *error = "cannot create " + path;
        return false;
    }
    if ((size > 0 && std::fwrite(data, 1, size, file.get()) != size) || !FinishOutputFile(std::move(file))) {
        *error = "cannot write " + path + " (is the disk full?)";
        return false;
    }
    return true;
}

bool WritePicture(const std::string& path, const std::vector<unsigned char>& rgba, int32_t width, int32_t height,
                  std::string* error)
{
    std::vector<unsigned char> png;
    if (!EncodePngFrame(rgba.data(), static_cast<uint32_t>(width), static_cast<uint32_t>(height), 4, &png)) {
        *error = "cannot encode " + path;
        return false;
    }
    return WriteBytes(path, png.data(), png.size(), error);
}

// The frames of the given animations of one side, cut from their sheets,
// each sheet decoded once.
struct CutFrame {
    const PlannedFrame* frame;
    std::vector<unsigned char> rgba;
};

// Frames are grouped by sheet so that a sheet shared by many frames is decoded once and dropped
// before the next. The result therefore comes in order of sheet ID, not of animation or frame
// number. The frame pointers lead into side.frames, which must stay unchanged while the result is
// used.
std::vector<CutFrame> CutAnimations(const DiffSide& side, const std::set<uint32_t>& animations)
{
    std::map<uint32_t, std::vector<const PlannedFrame*>> bySheet;
    for (const PlannedFrame& frame : side.frames) {
        if (animations.count(frame.animation) != 0) {
            bySheet[frame.sheetId].push_back(&frame);
        }
    }
    std::vector<CutFrame> cut;
    for (const auto& [id, frames] : bySheet) {
        Sheet sheet;
        std::string why;
        const ByteSpan bytes = RecordBytes(side, id);
        // ID 0 and a record without bytes count as no sheet. These frames, like those of a sheet
        // that fails to decode, are still cut, with a null sheet, so they keep their place in the
        // animation.
        const bool decoded = id != 0 && bytes.data != nullptr && DecodeSheet(bytes.data, bytes.size, &sheet, &why);
        for (const PlannedFrame* frame : frames) {
            cut.push_back(CutFrame{frame, CutFrameRgba(frame->record, decoded ? &sheet : nullptr)});
        }
    }
    return cut;
}

// Writes anims/AAAAAAAA/SIDE-FFFFFFFF.png for every frame of the animations,
// and fills `page` with what was written.
bool WriteAnimations(const std::string& dir, const DiffSide& side, const char* label,
                     const std::set<uint32_t>& animations, PageAnimations* page, std::string* error)
{
    for (const CutFrame& cut : CutAnimations(side, animations)) {
        const PlannedFrame& frame = *cut.frame;
        const std::string folder = dir + "/anims/" + Hex8(frame.animation);
        // Called again for each frame of the same animation, so its result is not checked. If the
        // folder is really missing, creating the picture in it fails and reports the path.
        MakeDirectory(folder.c_str());
        const std::string file = std::string(label) + "-" + Hex8(frame.number) + ".png";
        if (!WritePicture(folder + "/" + file, cut.rgba, frame.record.width, frame.record.height, error)) {
            return false;
        }
        // Both maps are keyed by frame number, which restores playing order after the grouping by
        // sheet. The paths are relative to the page's directory, as index.html needs them.
        PlayedAnimation& played = (*page)[frame.animation];
        (std::string(label) == "old" ? played.before : played.after)[frame.number] =
            "anims/" + Hex8(frame.animation) + "/" + file;
        // Both sides are written into the same PageAnimations, so the size ends as the largest of
        // old and new together and the two players get equal boxes. An old frame of 32x48 and a
        // new one of 40x20 give 40x48.
        played.width = std::max(played.width, frame.record.width);
        played.height = std::max(played.height, frame.record.height);
    }
    return true;
}

// Needs the pixels kept in ChangedFrame, which RunDiff asks for when a page directory is given.
// The file names are built again in ChangedFramesHtml and must stay the same in both places.
bool WriteChangedFrames(const std::string& dir, const std::vector<ChangedFrame>& changed, std::string* error)
{
    MakeDirectory((dir + "/frames").c_str());
    for (const ChangedFrame& frame : changed) {
        const std::string base = dir + "/frames/" + Hex8(frame.animation) + "-" + Hex8(frame.number);
        if (!WritePicture(base + "-old.png", frame.before, frame.oldWidth, frame.oldHeight, error) ||
            !WritePicture(base + "-new.png", frame.after, frame.newWidth, frame.newHeight, error)) {
            return false;
        }
        // Marking sets the two pictures against each other, so it is done only for equal sizes.
        // ChangedFramesHtml tests the same condition before it refers to the mark picture.
        if (frame.oldWidth == frame.newWidth && frame.oldHeight == frame.newHeight &&
            !WritePicture(base + "-mark.png", MarkChanges(frame.before, frame.after), frame.newWidth,
                          frame.newHeight, error)) {
            return false;
        }
    }
    return true;
}

// The animations the page plays: those with a frame changed, added, removed
// or moved (from and to).
std::set<uint32_t> ChangedAnimations(const ChangeList& list)
{
    std::set<uint32_t> animations;
    for (const Change& change : list.changes) {
        for (const char* field : {"frame", "from"}) {
            // rfind with position 0 tests for a prefix. Renamed frames pass as well, since their
            // data also has "frame", while "from" is set on moved frames and brings in the
            // animation they left.
            if (change.kind.rfind("frame-", 0) == 0 && change.data.contains(field)) {
                const std::string place = change.data[field].get<std::string>();
                // The first eight characters of a place are the animation in hex:
                // "00000012/00000003" gives 18. A change to the form of FramePlace must be
                // followed here.
                animations.insert(static_cast<uint32_t>(std::stoul(place.substr(0, 8), nullptr, 16)));
            }
        }
    }
    return animations;
}

}  // namespace

std::string DiffJsonText(const DiffSide& before, const DiffSide& after, const ChangeList& list)
{
    OrderedJson head;
    head["program"] = "morvane-diff";
    head["old"] = GivenToUtf8(before.path);
    head["new"] = GivenToUtf8(after.path);
    std::string text;
    AppendJsonHead(&text, head);
    AppendJsonKeyOnNewLine(&text, 1, "changes");
    AppendJsonLines(&text, "[]", 2, list.changes.size(),
                    [&list](std::string* out, size_t i) { AppendJsonLine(out, list.changes[i].data); });
    AppendJsonKeyOnNewLine(&text, 1, "counts");
    // The counts are taken out of the summary's data, so the file and the printed JSON summary
    // agree.
    AppendJsonLine(&text, SummaryData(list)["counts"]);
    text += "\n}\n";
    return text;
}

bool WriteDiffPage(const std::string& dir, const DiffSide& before, const DiffSide& after, const ChangeList& list,
                   const std::vector<ChangedFrame>& changed, WorkerPool* /*pool*/, std::string* error)
{
    // A directory that already exists is accepted, and files of the same names in it are written
    // anew.
    if (!MakeDirectory(dir.c_str()) && !IsDirectoryPath(dir.c_str())) {
        *error = "the directory cannot be created";
        return false;
    }
    const std::set<uint32_t> animations = ChangedAnimations(list);
    MakeDirectory((dir + "/anims").c_str());
    PageAnimations played;
    if (!WriteChangedFrames(dir, changed, error) ||
        !WriteAnimations(dir, before, "old", animations, &played, error) ||
        !WriteAnimations(dir, after, "new", animations, &played, error)) {
        return false;
    }
    const std::string json = DiffJsonText(before, after, list);
    const std::string html = DiffPageHtml(before.path, after.path, list, changed, played);
    // index.html comes last, so it is not written when a picture or diff.json failed.
    return WriteBytes(dir + "/diff.json", json.data(), json.size(), error) &&
           WriteBytes(dir + "/index.html", html.data(), html.size(), error);
}
