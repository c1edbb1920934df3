/*
 * Compares an export directory with its container and manifest and gathers the differences into
 * one EditSet. FindEdits runs a pass for plain files, then sheet files, single frames, atlases and
 * sprites. Plain and sheet files are compared with the container's records, pictures of frames
 * with the hashes in the manifest. A pass registers an edit first and then attaches problems or
 * work to it by its index. Work on pictures meets in set->sheets, where one task per sheet
 * collects changes from whichever pass found them. Only the reading and decoding of single frames
 * runs on worker threads.
 */
#include "import/input/found_edits.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "codec/png_decode.h"
#include "common/content_hash.h"
#include "container/names.h"
#include "export_dir/paths.h"
#include "import/input/aseprite_frames.h"
#include "import/input/atlas_frames.h"
#include "platform/files.h"
#include "platform/job_window.h"
#include "platform/raw_file.h"

namespace {

// 70 frames make three jobs, of 32, 32 and 6 frames.
constexpr size_t kFramesPerJob = 32;

// Where the export wrote each entry that is no PNG file: "files/" and its
// name with '/' between directories.  Of two entries of one name the last
// wrote the file.
std::map<std::string, const DirectoryItem*> FilesByPath(const ContainerInput& container)
{
    // The values point into container.items, so the map must not outlive the container.
    std::map<std::string, const DirectoryItem*> files;
    for (const DirectoryItem& item : container.items) {
        const std::string& name = item.entry.name;
        RecordData record;
        // An entry skipped here has no path in the map, so a file found at its place is reported
        // as one that no directory entry names.
        if (!item.terminated || !IsSafeOutputName(name.c_str()) || IsPngName(name.c_str()) ||
            !FindRecordData(container, item.entry.id, &record)) {
            continue;
        }
        std::string path = EntryFile(name);
        // Keys must use '/' throughout, because ListFiles joins its paths that way and the lookup
        // compares plain strings.
        for (char& c : path) {
            c = c == '\\' ? '/' : c;
        }
        files[path] = &item;
    }
    return files;
}

// Every file under `relative` (a directory of the export), recursively; the
// leftovers of a killed export (".NAME.part") are none of its files.
void ListFiles(const ImportInput& input, const std::string& relative, std::vector<std::string>* files)
{
    std::vector<std::string> names;
    // A directory that cannot be listed adds no files and raises no problem.
    if (!ListDirectoryNames(ExportPath(input, relative).c_str(), &names)) {
        return;
    }
    // Sorting makes the order of edits independent of the order in which the file system lists
    // names.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        const std::string path = relative + "/" + name;
        if (IsDirectoryPath(ExportPath(input, path).c_str())) {
            ListFiles(input, path, files);
        } else if (!(name.size() > 6 && name[0] == '.' && name.compare(name.size() - 5, 5, ".part") == 0)) {
            // A leftover has at least one character between the dot and the ending: ".a.part" has
            // 7 and is skipped, "..part" has 6 and is listed.
            files->push_back(path);
        }
    }
}

// Both callers act on kDifferent alone, so a missing or unreadable file is passed over just like
// an unchanged one.
enum class FileLook { kUnreadable, kSame, kDifferent };

// Whether the file `path` holds the record's bytes, read and compared a
// block at a time (a table of a large container is a file of a hundred
// megabytes); the record's pages are let go once compared, so that memory
// does not grow with the container.
FileLook CompareWithRecord(const std::string& path, const ContainerInput& container, const RecordData& record)
{
    RawFile file;
    if (IsDirectoryPath(path.c_str()) || !file.OpenForReading(path.c_str())) {
        return FileLook::kUnreadable;
    }
    // The size comes from seeking to the end, so the position must return to the start before the
    // first read.
    const int64_t size = file.Seek(0, SEEK_END);
    if (size < 0 || file.Seek(0, SEEK_SET) != 0) {
        return FileLook::kUnreadable;
    }
    constexpr size_t kBlock = size_t{1} << 20;
    // The block is never larger than the record. An empty record gives an empty block, which is
    // harmless as the loop below then does not run.
    std::vector<unsigned char> block(std::min(kBlock, record.size));
    // Files of another length are told apart here without reading a byte.
    bool same = static_cast<uint64_t>(size) == record.size;
    for (size_t at = 0; at < record.size && same; at += block.size()) {
        // A record of 2.5 MiB is compared in pieces of 1, 1 and 0.5 MiB. A read that comes back
        // short counts as a difference, not as kUnreadable.
        const size_t piece = std::min(block.size(), record.size - at);
        same = file.Read(block.data(), piece) == piece && std::memcmp(block.data(), record.data + at, piece) == 0;
        ReleaseRecordData(container, RecordData{record.data + at, piece, 0});
    }
    return same ? FileLook::kSame : FileLook::kDifferent;
}

// The walk starts from the files present on disk, so a file deleted from the export is no edit and
// its record is not looked at.
void FindFileEdits(const ImportInput& input, EditSet* set)
{
    const auto byPath = FilesByPath(input.container);
    std::vector<std::string> files;
    ListFiles(input, "files", &files);
    for (const std::string& path : files) {
        const auto found = byPath.find(path);
        if (found == byPath.end()) {
            AddEditProblem(set, path, "no directory entry names this file: the import cannot add entries",
                             {AddEdit(set, EditKind::kFile, path)});
            continue;
        }
        RecordData record;
        // The result needs no check: FilesByPath kept only entries whose record was found.
        FindRecordData(input.container, found->second->entry.id, &record);
        if (CompareWithRecord(ExportPath(input, path), input.container, record) != FileLook::kDifferent) {
            continue;
        }
        // Only the path's edit and the entry's id are kept here, not the file's bytes, so memory
        // does not grow with the size of the edits.
        set->files.push_back(FileEdit{AddEdit(set, EditKind::kFile, path), found->second->entry.id});
    }
}

void FindSheetFileEdits(const ImportInput& input, EditSet* set)
{
    for (uint32_t id : input.manifest.sheetFiles) {
        const std::string path = SheetFile(id);
        std::vector<unsigned char> bytes;
        RecordData record;
        // The comparison by blocks comes first so that an unchanged sheet file is never loaded
        // whole.
        if (!FindRecordData(input.container, id, &record) ||
            CompareWithRecord(ExportPath(input, path), input.container, record) != FileLook::kDifferent ||
            !ReadWholeFile(ExportPath(input, path), &bytes)) {
            continue;
        }
        PngPicture edited;
        PngPicture original;
        std::string reason;
        std::string unknown;
        const bool decoded = DecodePngRgba(bytes.data(), bytes.size(), &edited, &reason);
        const bool known = DecodePngRgba(record.data, record.size, &original, &unknown);
        // The record's bytes have had their last use: both pictures are decoded into their own
        // memory by now.
        ReleaseRecordData(input.container, record);
        // Saved again with the same pixels: no edit.
        if (decoded && known && edited.width == original.width && edited.height == original.height &&
            edited.rgba == original.rgba) {
            continue;
        }
        const size_t edit = AddEdit(set, EditKind::kSheetFile, path);
        // When the container's own sheet does not decode there is no size to compare with, and the
        // edit is kept without a problem.
        if (!decoded) {
            AddEditProblem(set, path, "the PNG does not decode: " + reason, {edit});
        } else if (known && (edited.width != original.width || edited.height != original.height)) {
            AddEditProblem(set, path,
                             "the sheet file is " + std::to_string(edited.width) + "x" + std::to_string(edited.height) +
                                 ", the sheet " + std::to_string(original.width) + "x" +
                                 std::to_string(original.height),
                             {edit});
        }
        // The task is made even when the edit has a problem; the edit's index links the two. Frame
        // passes that follow add to this same task.
        SheetTask& task = set->sheets[id];
        task.id = id;
        task.hasSheetFile = true;
        task.sheetFileEdit = edit;
    }
}

// kMissing and kSame lead to no edit. The other three do, and of those only kChanged goes on to a
// sheet task.
enum class FrameLook { kMissing, kSame, kChanged, kUndecodable, kWrongSize };

// Width and height come from the file's own header and are kept for the message about a wrong
// size. They stay 0 when the file was missing or matched its hash.
struct FrameSeen {
    FrameLook look = FrameLook::kMissing;
    std::string reason;
    uint32_t width = 0;
    uint32_t height = 0;
};

// Runs on a worker: it only reads the shared input and returns all it learns, leaving the EditSet
// to the thread that takes the results.
FrameSeen LookAtFrame(const ImportInput& input, const ExportedFrame& frame)
{
    FrameSeen seen;
    std::vector<unsigned char> bytes;
    if (!ReadWholeFile(ExportPath(input, FrameFile(frame.animation, frame.number)), &bytes)) {
        return seen;
    }
    // The file as the export wrote it: no edit, and nothing to decode.
    if (frame.hasPngHash && ContentHash(bytes.data(), bytes.size()) == frame.pngHash) {
        seen.look = FrameLook::kSame;
        return seen;
    }
    // A frame of another size is not decoded: its header says enough, and a
    // hostile one could ask for much memory.
    PngPicture picture;
    if (!ReadPngSize(bytes.data(), bytes.size(), &seen.width, &seen.height, &seen.reason)) {
        seen.look = FrameLook::kUndecodable;
    } else if (seen.width != frame.width || seen.height != frame.height) {
        seen.look = FrameLook::kWrongSize;
    } else if (!DecodePngRgba(bytes.data(), bytes.size(), &picture, &seen.reason)) {
        seen.look = FrameLook::kUndecodable;
    } else {
        // Comparing the hash of the pixels makes a file saved again with other compression count
        // as unchanged.
        seen.look = ContentHash(picture.rgba.data(), picture.rgba.size()) == frame.rgbaHash ? FrameLook::kSame
                                                                                           : FrameLook::kChanged;
    }
    return seen;
}

void AddFrameEdit(const ImportInput& input, EditSet* set, size_t index, const FrameSeen& seen)
{
    const ExportedFrame& frame = input.manifest.frames[index];
    const std::string path = FrameFile(frame.animation, frame.number);
    const size_t edit = AddEdit(set, EditKind::kFrame, path);
    if (seen.look == FrameLook::kUndecodable) {
        AddEditProblem(set, path, "the PNG does not decode: " + seen.reason, {edit});
        return;
    }
    if (seen.look == FrameLook::kWrongSize) {
        AddEditProblem(set, path,
                         "the frame is " + std::to_string(seen.width) + "x" + std::to_string(seen.height) +
                             ", the export wrote it " + std::to_string(frame.width) + "x" +
                             std::to_string(frame.height),
                         {edit});
        return;
    }
    // A frame without a place in the plan has no sheet to change, so its edit stays registered
    // without a task.
    const auto planned = input.planned.find({frame.animation, frame.number});
    if (planned == input.planned.end()) {
        return;
    }
    SheetTask& task = set->sheets[planned->second->sheetId];
    task.id = planned->second->sheetId;
    // The last field stays empty because LookAtFrame dropped the decoded picture; FrameEdits from
    // AddCutFrames carry their pixels there.
    task.frames.push_back(FrameEdit{edit, index, planned->second, {}});
}

// Frames are read and decoded on the workers, a few dozen at a time, and
// taken in manifest order.
void FindFrameEdits(const ImportInput& input, EditSet* set)
{
    const size_t count = input.manifest.frames.size();
    JobWindow<std::vector<FrameSeen>> window(input.pool);
    size_t submitted = 0;
    for (size_t taken = 0; taken < count;) {
        // Jobs are handed out only while the window has room, which limits how many batches wait
        // at once. With 70 frames, submitted goes 32, 64, 70.
        for (; submitted < count && HasRoom(window); submitted = std::min(count, submitted + kFramesPerJob)) {
            const size_t begin = submitted;
            const size_t end = std::min(count, begin + kFramesPerJob);
            // begin and end are copied because they change with each round; input is held by
            // reference and must outlive the jobs.
            SubmitJob(&window, [&input, begin, end] {
                std::vector<FrameSeen> seen;
                for (size_t i = begin; i < end; ++i) {
                    seen.push_back(LookAtFrame(input, input.manifest.frames[i]));
                }
                return seen;
            });
        }
        // Results come oldest job first, with one for each frame, so taken is also the frame's
        // index in the manifest. Taking a batch makes room for the next.
        for (const FrameSeen& one : TakeOldestJob(&window)) {
            if (one.look != FrameLook::kMissing && one.look != FrameLook::kSame) {
                AddFrameEdit(input, set, taken, one);
            }
            ++taken;
        }
    }
}

// The frames of one file of many frames whose pixels differ from what the
// export wrote: one edit, the file, holding each of them.
void AddCutFrames(const ImportInput& input, EditSet* set, EditKind kind, const std::string& path,
                  std::vector<CutFrame>* frames)
{
    // SIZE_MAX stands for no edit yet. The edit is registered at the first changed frame, so an
    // unchanged atlas leaves no trace, while 3 changed frames out of 12 share one edit index.
    size_t edit = SIZE_MAX;
    for (CutFrame& cut : *frames) {
        const ExportedFrame& frame = input.manifest.frames[cut.frame];
        const auto planned = input.planned.find({frame.animation, frame.number});
        if (ContentHash(cut.rgba.data(), cut.rgba.size()) == frame.rgbaHash || planned == input.planned.end()) {
            continue;
        }
        edit = edit == SIZE_MAX ? AddEdit(set, kind, path) : edit;
        SheetTask& task = set->sheets[planned->second->sheetId];
        task.id = planned->second->sheetId;
        // The pixels are moved out, not copied, so the hash above has to be taken before this.
        task.frames.push_back(FrameEdit{edit, cut.frame, planned->second, std::move(cut.rgba)});
    }
}

void FindAtlasEdits(const ImportInput& input, EditSet* set)
{
    for (const ExportedAnimation& animation : input.manifest.animations) {
        const std::string png = AnimationFile(animation.number, AnimationFileKind::kAtlasPicture);
        const std::string json = AnimationFile(animation.number, AnimationFileKind::kAtlasJson);
        std::vector<unsigned char> pngBytes;
        std::vector<unsigned char> jsonBytes;
        // Both files are needed: if the picture or its JSON cannot be read, the atlas is passed
        // over without a problem.
        if (!animation.atlas || !ReadWholeFile(ExportPath(input, png), &pngBytes) ||
            !ReadWholeFile(ExportPath(input, json), &jsonBytes)) {
            continue;
        }
        std::vector<CutFrame> frames;
        std::string error;
        if (!CutAtlasFrames(pngBytes, std::string(jsonBytes.begin(), jsonBytes.end()), input.manifest, animation,
                            &frames, &error)) {
            // One frame that does not fit rejects the whole atlas: frames already cut are dropped
            // with the local list.
            AddEditProblem(set, png, error, {AddEdit(set, EditKind::kAtlas, png)});
            continue;
        }
        AddCutFrames(input, set, EditKind::kAtlas, png, &frames);
    }
}

void FindAsepriteEdits(const ImportInput& input, EditSet* set)
{
    for (const ExportedAnimation& animation : input.manifest.animations) {
        const std::string path = AnimationFile(animation.number, AnimationFileKind::kAseprite);
        std::vector<unsigned char> bytes;
        if (!animation.aseprite || !ReadWholeFile(ExportPath(input, path), &bytes)) {
            continue;
        }
        std::vector<CutFrame> frames;
        std::string error;
        // As with an atlas, a sprite that fails gives one edit with its problem and no frames, and
        // the search goes on with the next animation.
        if (!AsepriteFrames(bytes, input.manifest, animation, &frames, &error)) {
            AddEditProblem(set, path, error, {AddEdit(set, EditKind::kAseprite, path)});
            continue;
        }
        AddCutFrames(input, set, EditKind::kAseprite, path, &frames);
    }
}

}  // namespace

EditSet FindEdits(const ImportInput& input)
{
    // The passes share this set and run one after another, so edits are numbered pass by pass and
    // a frame changed in two places gives its sheet's task two FrameEdits.
    EditSet set;
    FindFileEdits(input, &set);
    FindSheetFileEdits(input, &set);
    FindFrameEdits(input, &set);
    FindAtlasEdits(input, &set);
    FindAsepriteEdits(input, &set);
    return set;
}
