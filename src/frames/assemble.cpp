#include "frames/assemble.h"

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "container/names.h"
#include "convert/jpeg_steps.h"
#include "frames/images_table.h"
#include "frames/piece_copy.h"
#include "platform/file_ptr.h"
#include "platform/files.h"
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

// One sheet at a time, for one image entry.  Record ID 0 stands for no sheet.
struct SheetCache {
    std::unique_ptr<FBitmap> raster = std::make_unique<FBitmap>();
    uint32_t id = 0;
};

std::string HexName(uint32_t value, const char* suffix)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%08x%s", value, suffix);
    return buffer;
}

RunEnd LoadSheet(uint32_t id, SheetCache* cache, AssembleLog* log)
{
    const std::string bmpName = HexName(id, ".bmp");
    const std::string jpegName = HexName(id, ".jpg");
    // The held sheet goes first, so that at most one sheet is in memory.
    cache->raster = std::make_unique<FBitmap>();
    cache->id = 0;
    if (log != nullptr) {
        log->decodedSheets.push_back(id);
    }
    if (!ConvertJpegToBmp(jpegName.c_str(), bmpName.c_str())) {
        return RunEndsWith(kFailedRun);
    }
    if (!cache->raster->Load(bmpName.c_str())) {
        std::printf("Cannot find file %s\n", bmpName.c_str());
        return RunEndsWith(kFailedRun);
    }
    RemoveFile(bmpName.c_str());
    cache->id = id;
    return RunGoesOn();
}

// Writes the frame as "<name>.jpg", then moves it to "%08x/%08x.jpg"
// (animation, frame).  The move never replaces an existing target: the frame
// then stays under its own name.
RunEnd StoreFrame(std::unique_ptr<FBitmap> frame, const std::string& name, const IndexEntry& entry)
{
    if (!IsSafeOutputName(name.c_str())) {
        std::fprintf(stderr, "Cannot create file %s\n", name.c_str());
        return RunEndsWith(kFailedRun);
    }
    const std::string bmpPath = NativePath(name.c_str()) + ".bmp";
    frame->Save(bmpPath.c_str());
    frame.reset();
    std::string jpegPath;
    const bool converted = ConvertBmpToJpeg(bmpPath.c_str(), &jpegPath);
    RemoveFile(bmpPath.c_str());
    if (!converted) {
        return RunEndsWith(kFailedRun);
    }
    const std::string directory = HexName(static_cast<uint32_t>(entry.animation), "");
    MakeDirectory(directory.c_str());
    const std::string target = directory + "/" + HexName(static_cast<uint32_t>(entry.frame), ".jpg");
    MoveFileNoReplace(jpegPath.c_str(), target.c_str());
    return RunGoesOn();
}

// Reads one frame record, cuts the frame out of its sheet and stores it.
RunEnd AssembleFrame(FILE* images, const NameIndex& names, SheetCache* cache, AssembleLog* log, std::string* name)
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
        if (entry.id != cache->id) {
            if (RunEnd end = LoadSheet(entry.id, cache, log)) {
                return end;
            }
        }
        sheet = cache->raster.get();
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
    for (int32_t i = 0; i < header.pieceCount; ++i) {
        Piece piece;
        if (RunEnd end = ReadPiece(images, &piece)) {
            return end;
        }
        if (sheet != nullptr) {
            CopyPiece(*sheet, frame.get(), piece);
        }
    }
    return StoreFrame(std::move(frame), *name, entry);
}

}  // namespace

RunEnd AssembleFrames(const IndexTable& table)
{
    return AssembleFrames(table, nullptr);
}

RunEnd AssembleFrames(const IndexTable& table, AssembleLog* log)
{
    FilePtr images(std::fopen(kImagesFile, "rb"));
    if (!images) {
        std::fprintf(stderr, "Cannot open -IMAGES.OPT file\n");
        return RunEndsWith(kFailedRun);
    }
    const NameIndex names = IndexNames(table);
    std::string name;
    // One image entry per index entry; the n-th has no other tie to the n-th
    // index entry.  Entries beyond those are never read.
    for (size_t i = 0; i < table.size(); ++i) {
        // An entry whose frame count lies beyond the end of the file has no
        // frames, and neither has any entry after it.
        int32_t frameCount = 0;
        if (!ReadImageEntry(images.get(), &frameCount)) {
            break;
        }
        SheetCache cache;
        for (int32_t frame = 0; frame < frameCount; ++frame) {
            if (RunEnd end = AssembleFrame(images.get(), names, &cache, log, &name)) {
                return end;
            }
        }
    }
    return RunGoesOn();
}
