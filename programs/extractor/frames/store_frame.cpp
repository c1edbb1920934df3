/*
 * Stores one frame at a time, passing a single bitmap file on from frame to frame through
 * FrameFiles. StoreFrame renames the spare bitmap to the new frame's name, writes over it, has the
 * JPEG file made, records the bitmap as the new spare and moves the JPEG file into its animation's
 * directory. The same FrameFiles must serve every frame of a run, as it also holds the directories
 * already made and the count that ReportFramesKeptByName reads at the end.
 */
#include "extractor/frames/store_frame.h"

#include <cstdio>

#include "common/path_parts.h"
#include "container/names.h"
#include "platform/file_ptr.h"
#include "platform/files.h"

namespace {

std::string HexName(uint32_t value, const char* suffix)
{
    // Eight digits, a suffix such as ".jpg" and the terminator take 13 of the 32 bytes. A negative
    // number arrives converted to unsigned, so -1 gives "ffffffff".
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%08x%s", value, suffix);
    return buffer;
}

bool PathExists(const std::string& path)
{
    return FilePtr(std::fopen(path.c_str(), "rb")) != nullptr;
}

}  // namespace

void SpareBitmap::Drop()
{
    if (!path.empty()) {
        RemoveFile(path.c_str());
        path.clear();
    }
}

void SpareBitmap::MoveTo(const std::string& target)
{
    // A spare already named `target` is kept for overwriting. Clearing the path gives up
    // ownership, which turns the Drop below into a no-op; after a failed rename the path is still
    // set and Drop deletes the file.
    if (path == target || (!path.empty() && MoveOwnFileNoReplace(path.c_str(), target.c_str()))) {
        path.clear();
    }
    Drop();
}

bool SheetNamedBy(std::string_view frameName, uint32_t* id)
{
    const std::string_view last = LastPathPart(frameName);
    if (last.size() != 8) {
        return false;
    }
    *id = 0;
    // Eight digits of four bits fill the 32-bit ID exactly: "0000001f" gives 31. A bad character
    // can leave a partial value in *id, so it counts only when the result is true.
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

RunEnd StoreFrame(std::unique_ptr<FBitmap> frame, const BmpFileBytes& bmp, const PreparedJpeg& prepared,
                  std::string_view name, const IndexEntry& entry, FrameFiles* files, SheetStore* sheets)
{
    const std::string nameText(name);
    if (!IsSafeOutputName(nameText.c_str())) {
        std::fprintf(stderr, "Cannot create file %s\n", nameText.c_str());
        return RunEndsWith(kFailedRun);
    }
    // The raster and JPEG steps print the name as read and open its native
    // path themselves.
    const std::string bmpName = nameText + ".bmp";
    const std::string bmpNative = NativePath(bmpName.c_str());
    // Must come before the write: the rename never replaces a file, so a bitmap already written
    // under this name would make it fail.
    files->spare.MoveTo(bmpNative);
    const bool saved = bmp.data != nullptr ? WriteBmpFileBytes(bmp, bmpName.c_str()) : frame->Save(bmpName.c_str());
    // The pixels are no longer needed once the bitmap is written, so their memory is released
    // before the JPEG step.
    frame.reset();
    std::string jpegName;
    // A bitmap that was not written may be an older file of that name: the
    // step then reads it as it is.
    if (!ConvertBmpToJpeg(bmpName.c_str(), &jpegName, {&prepared, saved, nullptr})) {
        // MoveTo left spare.path empty, so nothing else would delete this bitmap.
        RemoveFile(bmpNative.c_str());
        return RunEndsWith(kFailedRun);
    }
    files->spare.path = bmpNative;
    uint32_t sheet = 0;
    if (SheetNamedBy(name, &sheet)) {
        // The JPEG step has just written over the file of that sheet's name, so what the store
        // knows of it no longer holds.
        ForgetSheetFile(sheets, sheet);
    }
    const std::string directory = HexName(static_cast<uint32_t>(entry.animation), "");
    if (files->directories.insert(entry.animation).second) {
        MakeDirectory(directory.c_str());
    }
    const std::string target = directory + "/" + HexName(static_cast<uint32_t>(entry.frame), ".jpg");
    // The order of the tests matters: the count rises only when the move failed and the target
    // exists, and only the first such frame prints the warning.
    if (!MoveOwnFileNoReplace(NativePath(jpegName.c_str()).c_str(), target.c_str()) && PathExists(target) &&
        ++files->keptByName == 1) {
        std::fprintf(stderr, "Warning: %s already exists; frame %s stays as %s.jpg\n", target.c_str(),
                     nameText.c_str(), nameText.c_str());
    }
    return RunGoesOn();
}

void ReportFramesKeptByName(const FrameFiles& files)
{
    // A single kept frame was already named by StoreFrame's warning.
    if (files.keptByName > 1) {
        std::fprintf(stderr, "Warning: %zu frames in all stay under their own names, as their targets already exist\n",
                     files.keptByName);
    }
}
