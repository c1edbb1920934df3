#include "frames/assemble.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "container/names.h"
#include "convert/jpeg_steps.h"
#include "frames/images_table.h"
#include "frames/opt_stream.h"
#include "frames/piece_copy.h"
#include "platform/file_ptr.h"
#include "platform/files.h"
#include "platform/worker_pool.h"
#include "raster/bitmap.h"

namespace {

// Frame names to their index entries, letter case mattering; the first entry
// in table order wins, as a scan of the table from its start would give.
using NameIndex = std::unordered_map<std::string_view, const IndexEntry*>;

NameIndex IndexNames(const IndexTable& table)
{
    NameIndex names;
    names.reserve(table.size());
    for (const IndexEntry& entry : table) {
        names.try_emplace(entry.name, &entry);
    }
    return names;
}

// The bitmap file of the last frame stored (its native path), left in place
// to become the next frame's bitmap under that frame's name.  Creating and
// deleting a file for each of thousands of frames costs the file system far
// more than renaming one file: some search past every recently deleted file
// for each new one.  The file is deleted as soon as the next frame cannot
// take it over, before a sheet is decoded, and when the phase ends, so that
// a run leaves the same files as one deleting each bitmap at once.
struct SpareBitmap {
    std::string path;

    SpareBitmap() = default;
    SpareBitmap(const SpareBitmap&) = delete;
    SpareBitmap& operator=(const SpareBitmap&) = delete;
    ~SpareBitmap() { Drop(); }

    void Drop()
    {
        if (!path.empty()) {
            RemoveFile(path.c_str());
            path.clear();
        }
    }

    // Gives the file the name `target`, where no file of that name exists;
    // otherwise deletes it.  The bitmap writer then writes over it.
    void MoveTo(const std::string& target)
    {
        if (path == target || (!path.empty() && MoveFileNoReplace(path.c_str(), target.c_str()))) {
            path.clear();
        }
        Drop();
    }
};

// The sheet in use within one image entry, and the sheets kept across image
// entries.  Record ID 0 stands for no sheet.
struct Sheets {
    std::shared_ptr<const FBitmap> held;
    uint32_t heldId = 0;
    SheetCache cache;
    WorkerPool* workers = nullptr;  // encode frames beside the file steps
    SpareBitmap spare;
};

std::string HexName(uint32_t value, const char* suffix)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%08x%s", value, suffix);
    return buffer;
}

// A sheet is decoded from "%08x.jpg" through the short-lived bitmap
// "%08x.bmp" the first time it is needed, and taken from the cache later.
RunEnd LoadSheet(uint32_t id, Sheets* sheets, AssembleLog* log)
{
    sheets->held.reset();
    sheets->heldId = 0;
    if (auto kept = FindSheet(&sheets->cache, id)) {
        sheets->held = std::move(kept);
        sheets->heldId = id;
        return RunGoesOn();
    }
    const std::string bmpName = HexName(id, ".bmp");
    const std::string jpegName = HexName(id, ".jpg");
    if (log != nullptr) {
        log->decodedSheets.push_back(id);
    }
    sheets->spare.Drop();
    auto raster = std::make_shared<FBitmap>();
    if (!ConvertJpegToBmp(jpegName.c_str(), bmpName.c_str(), raster.get())) {
        return RunEndsWith(kFailedRun);
    }
    // The decoder's own rows serve when the bitmap was written whole.
    if (raster->pixels == nullptr && !raster->Load(bmpName.c_str())) {
        std::printf("Cannot find file %s\n", bmpName.c_str());
        return RunEndsWith(kFailedRun);
    }
    RemoveFile(bmpName.c_str());
    KeepSheet(&sheets->cache, id, raster);
    sheets->held = std::move(raster);
    sheets->heldId = id;
    return RunGoesOn();
}

// A frame named like a sheet ("0000001f") replaces that sheet's JPEG file.
// The sheet in use serves on for its image entry, but a later one must read
// the file again, as it would without the cache.  Any last component of 8
// hexadecimal digits counts, in either letter case: forgetting a sheet costs
// only a decode.
void ForgetSheetNamedBy(const std::string& frameName, Sheets* sheets)
{
    const size_t slash = frameName.find_last_of("\\/");
    const std::string_view last =
        std::string_view(frameName).substr(slash == std::string::npos ? 0 : slash + 1);
    if (last.size() != 8) {
        return;
    }
    uint32_t id = 0;
    for (char c : last) {
        int digit = 0;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        } else {
            return;
        }
        id = (id << 4) | static_cast<uint32_t>(digit);
    }
    ForgetSheet(&sheets->cache, id);
}

bool PathExists(const std::string& path)
{
    return FilePtr(std::fopen(path.c_str(), "rb")) != nullptr;
}

// Writes the frame as "<name>.jpg", then moves it to "%08x/%08x.jpg"
// (animation, frame).  The move never replaces an existing target: the frame
// then stays under its own name, which the first time is said on standard
// error and every time is counted in *keptByName.
RunEnd StoreFrame(std::unique_ptr<FBitmap> frame, const std::string& name, const IndexEntry& entry,
                  Sheets* sheets, size_t* keptByName)
{
    if (!IsSafeOutputName(name.c_str())) {
        std::fprintf(stderr, "Cannot create file %s\n", name.c_str());
        return RunEndsWith(kFailedRun);
    }
    // The raster and JPEG steps print the name as read and open its native
    // path themselves.
    const std::string bmpName = name + ".bmp";
    const std::string bmpNative = NativePath(bmpName.c_str());
    sheets->spare.MoveTo(bmpNative);
    std::string jpegName;
    const bool converted = SaveBmpAndConvertToJpeg(*frame, bmpName.c_str(), &jpegName, sheets->workers);
    frame.reset();
    if (!converted) {
        RemoveFile(bmpNative.c_str());
        return RunEndsWith(kFailedRun);
    }
    sheets->spare.path = bmpNative;
    const std::string directory = HexName(static_cast<uint32_t>(entry.animation), "");
    MakeDirectory(directory.c_str());
    const std::string target = directory + "/" + HexName(static_cast<uint32_t>(entry.frame), ".jpg");
    if (!MoveFileNoReplace(NativePath(jpegName.c_str()).c_str(), target.c_str()) && PathExists(target) &&
        ++*keptByName == 1) {
        std::fprintf(stderr, "Warning: %s already exists; frame %s stays as %s.jpg\n", target.c_str(), name.c_str(),
                     name.c_str());
    }
    return RunGoesOn();
}

// Reads one frame record, cuts the frame out of its sheet and stores it.
RunEnd AssembleFrame(FILE* images, const NameIndex& names, Sheets* sheets, AssembleLog* log, std::string* name,
                     size_t* keptByName)
{
    if (RunEnd end = ReadFrameName(images, name)) {
        return end;
    }
    std::printf("Converting frame: %s\n", name->c_str());

    auto found = names.find(*name);
    if (found == names.end()) {
        std::printf("Cannot find record for frame %s\n", name->c_str());
        return RunEndsWith(kFailedRun);
    }
    const IndexEntry& entry = *found->second;
    // Sheet ID 0 names no sheet: such a frame copies nothing, and the sheet
    // held for the other frames stays.
    const FBitmap* sheet = nullptr;
    if (entry.id != 0) {
        if (entry.id != sheets->heldId) {
            if (RunEnd end = LoadSheet(entry.id, sheets, log)) {
                return end;
            }
        }
        sheet = sheets->held.get();
    }

    FrameHeader header;
    if (RunEnd end = ReadFrameHeader(images, &header)) {
        return end;
    }
    // Each side may be up to 65500, but not both at once: the raster's own
    // pixel limit bounds what a frame record can make the tool allocate.
    if (!IsAcceptableImageSize(header.width, header.height)) {
        std::printf("Frame %s is too large: %dx%d pixels\n", name->c_str(), header.width, header.height);
        return RunEndsWith(kFailedRun);
    }
    auto frame = std::make_unique<FBitmap>(header.width, header.height);
    if (!frame->pixels) {
        std::printf("Frame %s of %dx%d pixels cannot be held in memory\n", name->c_str(), header.width,
                    header.height);
        return RunEndsWith(kFailedRun);
    }
    for (int32_t i = 0; i < header.pieceCount; ++i) {
        Piece piece;
        if (RunEnd end = ReadPiece(images, &piece)) {
            return end;
        }
        if (sheet != nullptr) {
            CopyPiece(*sheet, frame.get(), piece);
        }
    }
    RunEnd end = StoreFrame(std::move(frame), *name, entry, sheets, keptByName);
    ForgetSheetNamedBy(*name, sheets);
    return end;
}

// The phase's last word on frames left under their own names, when the first
// one's warning did not tell them all.
void ReportFramesKeptByName(size_t keptByName)
{
    if (keptByName > 1) {
        std::fprintf(stderr, "Warning: %zu frames in all stay under their own names, as their targets already exist\n",
                     keptByName);
    }
}

}  // namespace

AssembleSettings AssembleSettingsFromEnvironment()
{
    AssembleSettings settings;
    if (const char* text = std::getenv("MORVANE_SHEET_CACHE_MIB")) {
        int64_t mib = 0;
        bool plain = *text != '\0';
        for (const char* c = text; *c != '\0' && plain; ++c) {
            plain = *c >= '0' && *c <= '9' && mib < (int64_t{1} << 40);
            mib = mib * 10 + (*c - '0');
        }
        if (plain) {
            settings.sheetCacheBytes = mib << 20;
        }
    }
    settings.threads = ThreadCountFromEnvironment();
    return settings;
}

RunEnd AssembleFrames(const IndexTable& table)
{
    return AssembleFrames(table, AssembleSettingsFromEnvironment(), nullptr);
}

RunEnd AssembleFrames(const IndexTable& table, AssembleLog* log)
{
    return AssembleFrames(table, AssembleSettingsFromEnvironment(), log);
}

RunEnd AssembleFrames(const IndexTable& table, const AssembleSettings& settings, AssembleLog* log)
{
    StreamBuffer imagesBuffer = MakeStreamBuffer(kTableBuffer);
    FilePtr images(std::fopen(kImagesFile, "rb"));
    if (!images) {
        std::fprintf(stderr, "Cannot open -IMAGES.OPT file\n");
        return RunEndsWith(kFailedRun);
    }
    // Read from start to end through a large buffer.
    UseStreamBuffer(images.get(), &imagesBuffer);
    const NameIndex names = IndexNames(table);
    std::string name;
    WorkerPool workers;
    StartWorkers(&workers, settings.threads > 1 ? 1 : 0);
    Sheets sheets;
    sheets.cache.budget = settings.sheetCacheBytes;
    sheets.workers = &workers;
    size_t keptByName = 0;
    // One image entry per index entry; the n-th has no other tie to the n-th
    // index entry.  Entries beyond those are never read.
    for (size_t i = 0; i < table.size(); ++i) {
        // An entry whose frame count lies beyond the end of the file has no
        // frames, and neither has any entry after it.
        int32_t frameCount = 0;
        if (!ReadImageEntry(images.get(), &frameCount)) {
            break;
        }
        // Each image entry starts without a sheet in use.
        sheets.held.reset();
        sheets.heldId = 0;
        for (int32_t frame = 0; frame < frameCount; ++frame) {
            if (RunEnd end = AssembleFrame(images.get(), names, &sheets, log, &name, &keptByName)) {
                ReportFramesKeptByName(keptByName);
                return end;
            }
        }
    }
    ReportFramesKeptByName(keptByName);
    return RunGoesOn();
}
