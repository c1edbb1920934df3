#include "frames/assemble.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "container/names.h"
#include "convert/jpeg_steps.h"
#include "convert/sheets_ahead.h"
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

// A sheet's JPEG file decoded on the worker before the frame that needs it
// comes.  It serves only when no frame stored meanwhile was named like the
// sheet and the file still holds the bytes decoded.
struct SheetAhead {
    uint32_t id = 0;  // 0: none
    WorkerJob<DecodedJpeg> decoding;

    SheetAhead() = default;
    SheetAhead(const SheetAhead&) = delete;
    SheetAhead& operator=(const SheetAhead&) = delete;
    ~SheetAhead() { Drop(); }

    void Drop()
    {
        AbandonJob(&decoding);
        decoding = {};
        id = 0;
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
    SheetAhead ahead;
    SheetsAhead* decodedAhead = nullptr;  // sheets decoded during the extraction
    int64_t budget = 0;                    // for the kept sheets and those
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
    DecodedJpeg ahead;
    WorkerJob<DecodedJpeg> decodedEarlier;
    if (sheets->ahead.id == id) {
        ahead = TakeJobResult(&sheets->ahead.decoding);
        sheets->ahead.Drop();
    } else if (TakeSheetAhead(sheets->decodedAhead, id, &decodedEarlier)) {
        ahead = TakeJobResult(&decodedEarlier);
    }
    auto raster = std::make_shared<FBitmap>();
    const bool hadRows = ahead.decoded;
    if (!ConvertJpegToBmp(jpegName.c_str(), bmpName.c_str(), raster.get(), &ahead)) {
        return RunEndsWith(kFailedRun);
    }
    if (log != nullptr && hadRows && !ahead.decoded) {
        log->decodedEarlier.push_back(id);
    }
    // The decoder's own rows serve when the bitmap was written whole.
    if (raster->pixels == nullptr && !raster->Load(bmpName.c_str())) {
        std::printf("Cannot find file %s\n", bmpName.c_str());
        return RunEndsWith(kFailedRun);
    }
    RemoveFile(bmpName.c_str());
    // The sheets decoded during the extraction and not yet used share the
    // budget with the kept ones.
    sheets->cache.budget =
        std::max<int64_t>(0, sheets->budget - (sheets->decodedAhead != nullptr ? sheets->decodedAhead->bytes : 0));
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
bool SheetNamedBy(const std::string& frameName, uint32_t* id)
{
    const size_t slash = frameName.find_last_of("\\/");
    const std::string_view last =
        std::string_view(frameName).substr(slash == std::string::npos ? 0 : slash + 1);
    if (last.size() != 8) {
        return false;
    }
    *id = 0;
    for (char c : last) {
        int digit = 0;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        } else {
            return false;
        }
        *id = (*id << 4) | static_cast<uint32_t>(digit);
    }
    return true;
}

void ForgetSheetNamedBy(const std::string& frameName, Sheets* sheets)
{
    uint32_t id = 0;
    if (SheetNamedBy(frameName, &id)) {
        ForgetSheet(&sheets->cache, id);
    }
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
                  Sheets* sheets, size_t* keptByName, const PreparedJpeg* prepared = nullptr)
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
    const bool converted = prepared != nullptr
                               ? SaveBmpAndConvertToJpeg(*frame, bmpName.c_str(), &jpegName, *prepared)
                               : SaveBmpAndConvertToJpeg(*frame, bmpName.c_str(), &jpegName, sheets->workers);
    frame.reset();
    if (!converted) {
        RemoveFile(bmpNative.c_str());
        return RunEndsWith(kFailedRun);
    }
    sheets->spare.path = bmpNative;
    // The sheet decoded ahead from the file this frame may have replaced
    // cannot serve.
    uint32_t named = 0;
    if (SheetNamedBy(name, &named)) {
        if (named == sheets->ahead.id) {
            sheets->ahead.Drop();
        }
        DropSheetAhead(sheets->decodedAhead, named);
    }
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

// Frames read and cut ahead of their turn, at most this many and, beyond the
// first, at most this many pixels in all.
constexpr size_t kMaxFramesAhead = 16;
constexpr int64_t kMaxPixelsAhead = int64_t{1} << 22;

// A frame read and cut out of its sheet ahead of its turn, its JPEG data
// being encoded on a worker.  Nothing of it has reached the console or the
// working directory yet.
struct PendingFrame {
    std::string name;
    const IndexEntry* entry = nullptr;
    std::unique_ptr<FBitmap> frame;
    WorkerJob<PreparedJpeg> encoding;

    PendingFrame() = default;
    PendingFrame(const PendingFrame&) = delete;
    PendingFrame& operator=(const PendingFrame&) = delete;
    // A frame never stored (the run ended before its turn) must not be
    // released under a worker still encoding it.
    ~PendingFrame() { AbandonJob(&encoding); }
};

// Reads the next frame record and cuts the frame, as AssembleFrame would,
// when its turn can print nothing but its "Converting frame" line and needs
// no file step before its own: the record reads well, its name is known and
// safe, and its sheet is the one in use or a kept one.  False otherwise,
// with the stream moved on and only the kept sheets' order of use touched:
// the caller goes back to the record and leaves it to AssembleFrame.
bool PrepareFrame(FILE* images, const NameIndex& names, Sheets* sheets, PendingFrame* pending)
{
    if (TakeFrameName(images, &pending->name) != nullptr) {
        return false;
    }
    auto found = names.find(pending->name);
    if (found == names.end()) {
        return false;
    }
    const IndexEntry& entry = *found->second;
    std::shared_ptr<const FBitmap> sheet;
    if (entry.id != 0) {
        sheet = entry.id == sheets->heldId ? sheets->held : FindSheet(&sheets->cache, entry.id);
        if (sheet == nullptr) {
            return false;
        }
    }
    FrameHeader header;
    if (TakeFrameHeader(images, &header) != nullptr || !IsAcceptableImageSize(header.width, header.height)) {
        return false;
    }
    auto frame = std::make_unique<FBitmap>(header.width, header.height);
    if (!frame->pixels) {
        return false;
    }
    for (int32_t i = 0; i < header.pieceCount; ++i) {
        Piece piece;
        if (TakePiece(images, &piece) != nullptr) {
            return false;
        }
        if (sheet != nullptr) {
            CopyPiece(*sheet, frame.get(), piece);
        }
    }
    if (!IsSafeOutputName(pending->name.c_str())) {
        return false;
    }
    if (entry.id != 0 && entry.id != sheets->heldId) {
        sheets->held = std::move(sheet);
        sheets->heldId = entry.id;
    }
    ForgetSheetNamedBy(pending->name, sheets);
    pending->entry = &entry;
    pending->frame = std::move(frame);
    return true;
}

// A prepared frame's turn: its line, then its files, as AssembleFrame gives
// them.
RunEnd CommitFrame(PendingFrame* pending, Sheets* sheets, size_t* keptByName)
{
    std::printf("Converting frame: %s\n", pending->name.c_str());
    const PreparedJpeg prepared = TakeJobResult(&pending->encoding);
    return StoreFrame(std::move(pending->frame), pending->name, *pending->entry, sheets, keptByName, &prepared);
}

// Where the walk through the image entries stands.
struct FrameWalk {
    size_t entriesRead = 0;
    int32_t framesLeft = 0;  // in the current image entry
    bool ended = false;      // no frame is left
};

// Moves to the next frame record, reading image entries as they come; false
// when no frame is left.  *entryStarted tells whether an image entry began.
bool AdvanceWalk(FILE* images, size_t entryCount, FrameWalk* walk, bool* entryStarted)
{
    while (walk->framesLeft <= 0) {
        // One image entry per index entry; the n-th has no other tie to the
        // n-th index entry.  Entries beyond those are never read, and an
        // entry whose frame count lies beyond the end of the file has no
        // frames, and neither has any entry after it.
        int32_t frameCount = 0;
        if (walk->ended || walk->entriesRead == entryCount || !ReadImageEntry(images, &frameCount)) {
            walk->ended = true;
            return false;
        }
        ++walk->entriesRead;
        walk->framesLeft = frameCount;
        *entryStarted = true;
    }
    --walk->framesLeft;
    return true;
}

// AdvanceWalk; each image entry starts without a sheet in use.
bool NextFrame(FILE* images, size_t entryCount, FrameWalk* walk, Sheets* sheets)
{
    bool entryStarted = false;
    if (!AdvanceWalk(images, entryCount, walk, &entryStarted)) {
        return false;
    }
    if (entryStarted) {
        sheets->held.reset();
        sheets->heldId = 0;
    }
    return true;
}

// How far ahead the next sheet to decode is looked for.
constexpr int kMaxFramesLookedAhead = 4096;
constexpr int64_t kMaxPieceBytesLookedAhead = int64_t{4} << 20;

// Looks ahead in the table, from the next frame record on, for the first
// frame whose sheet is neither in use nor kept, and has the worker decode
// that sheet's JPEG file meanwhile.  The table is read from where it stood
// again afterwards; false when it cannot go back there.
bool StartSheetAhead(FILE* images, size_t entryCount, const FrameWalk& walk, const NameIndex& names,
                     Sheets* sheets)
{
    if (sheets->workers == nullptr || sheets->workers->threads.empty() || sheets->ahead.id != 0) {
        return true;
    }
    fpos_t start;
    if (std::fgetpos(images, &start) != 0) {
        return true;
    }
    FrameWalk scan = walk;
    uint32_t held = sheets->heldId;
    uint32_t wanted = 0;
    int64_t pieceBytes = kMaxPieceBytesLookedAhead;
    std::string name;
    for (int n = 0; n < kMaxFramesLookedAhead && wanted == 0; ++n) {
        bool entryStarted = false;
        if (!AdvanceWalk(images, entryCount, &scan, &entryStarted)) {
            break;
        }
        if (entryStarted) {
            held = 0;
        }
        FrameHeader header;
        if (TakeFrameName(images, &name) != nullptr) {
            break;
        }
        auto found = names.find(name);
        if (found == names.end() || TakeFrameHeader(images, &header) != nullptr) {
            break;
        }
        const uint32_t id = found->second->id;
        if (id != 0 && id != held) {
            if (sheets->cache.byId.count(id) == 0) {
                wanted = id;
                break;
            }
            held = id;
        }
        const int64_t bytes = header.pieceCount > 0 ? int64_t{header.pieceCount} * 24 : 0;
        if (bytes > pieceBytes || !SkipOptBytes(images, static_cast<long>(bytes))) {
            break;
        }
        pieceBytes -= bytes;
    }
    if (std::fsetpos(images, &start) != 0) {
        return false;
    }
    // A sheet decoded during the extraction only needs its bitmap's rows.
    WorkerJob<DecodedJpeg> decodedEarlier;
    if (wanted != 0 && TakeSheetAhead(sheets->decodedAhead, wanted, &decodedEarlier)) {
        sheets->ahead.id = wanted;
        sheets->ahead.decoding = RunOnWorker(sheets->workers, [earlier = std::move(decodedEarlier)]() mutable {
            DecodedJpeg decoded = TakeJobResult(&earlier);
            LayOutBmpRows(&decoded);
            return decoded;
        });
    } else if (wanted != 0) {
        sheets->ahead.id = wanted;
        sheets->ahead.decoding = RunOnWorker(sheets->workers, [path = HexName(wanted, ".jpg")] {
            return DecodeJpegAhead(path.c_str());
        });
    }
    return true;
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
    return AssembleFrames(table, settings, log, nullptr);
}

RunEnd AssembleFrames(const IndexTable& table, const AssembleSettings& settings, AssembleLog* log,
                      SheetsAhead* decodedAhead)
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
    // The run's worker, which decoded the sheets during the extraction, or
    // one of the phase's own.
    WorkerPool ownWorkers;
    const bool runWorker = decodedAhead != nullptr && !decodedAhead->workers.threads.empty();
    StartWorkers(&ownWorkers, !runWorker && settings.threads > 1 ? 1 : 0);
    WorkerPool& workers = runWorker ? decodedAhead->workers : ownWorkers;
    Sheets sheets;
    sheets.cache.budget = settings.sheetCacheBytes;
    sheets.budget = settings.sheetCacheBytes;
    sheets.decodedAhead = decodedAhead;
    sheets.workers = &workers;
    size_t keptByName = 0;
    // Frames are read and cut ahead while the frames before them are stored,
    // and their JPEG data is encoded on the worker meanwhile.  A frame whose
    // turn may print more than its line, or needs a sheet decoded, waits
    // until every frame before it is stored and then takes the one-frame
    // way; so the console and the files see the order of a one-thread run.
    const size_t framesAhead = workers.threads.empty() ? 1 : kMaxFramesAhead;
    std::deque<std::unique_ptr<PendingFrame>> pending;
    int64_t pixelsAhead = 0;
    FrameWalk walk;
    bool oneFrameWay = false;  // the next frame record is AssembleFrame's
    bool recordLost = false;   // ... but the stream could not go back to it
    for (;;) {
        while (!oneFrameWay && pending.size() < framesAhead && pixelsAhead < kMaxPixelsAhead &&
               NextFrame(images.get(), table.size(), &walk, &sheets)) {
            fpos_t recordStart;
            if (std::fgetpos(images.get(), &recordStart) != 0) {
                oneFrameWay = true;
                break;
            }
            auto next = std::make_unique<PendingFrame>();
            if (!PrepareFrame(images.get(), names, &sheets, next.get())) {
                oneFrameWay = true;
                // A stream that told its place can go back to it; if it
                // cannot, the run ends at this record once the frames
                // before it are stored.
                recordLost = std::fsetpos(images.get(), &recordStart) != 0;
                break;
            }
            const FBitmap* frame = next->frame.get();
            pixelsAhead += int64_t{frame->width} * frame->height;
            next->encoding = RunOnWorker(&workers, [frame] { return EncodeJpeg(*frame); });
            pending.push_back(std::move(next));
        }
        RunEnd end = RunGoesOn();
        if (!pending.empty()) {
            const std::unique_ptr<PendingFrame>& first = pending.front();
            pixelsAhead -= int64_t{first->frame->width} * first->frame->height;
            end = CommitFrame(first.get(), &sheets, &keptByName);
            pending.pop_front();
        } else if (recordLost) {
            end = MalformedTable(kImagesFile, "the file cannot be read again");
        } else if (oneFrameWay) {
            oneFrameWay = false;
            end = AssembleFrame(images.get(), names, &sheets, log, &name, &keptByName);
            if (!end && !StartSheetAhead(images.get(), table.size(), walk, names, &sheets)) {
                recordLost = true;
                oneFrameWay = true;
            }
        } else {
            break;
        }
        if (end) {
            ReportFramesKeptByName(keptByName);
            return end;
        }
    }
    ReportFramesKeptByName(keptByName);
    return RunGoesOn();
}
