// Storing one frame: its bitmap "<name>.bmp", its JPEG file "<name>.jpg", and
// the move of that file to "%08x/%08x.jpg" (animation, frame).
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>

#include "common/run_end.h"
#include "extractor/convert/jpeg_steps.h"
#include "extractor/convert/sheet_store.h"
#include "extractor/raster/bitmap.h"
#include "extractor/raster/bmp.h"
#include "frames/index_table.h"

// The bitmap file of the last frame stored (its native path), left in place to
// become the next frame's bitmap under that frame's name.  Creating and
// deleting a file for each of thousands of frames costs the file system far
// more than renaming one file: some search past every recently deleted file
// for each new one.  The file is deleted as soon as the next frame cannot take
// it over, before a sheet is decoded, and when the phase ends, so that a run
// leaves the same files as one deleting each bitmap at once.
struct SpareBitmap {
    std::string path;

    SpareBitmap() = default;
    SpareBitmap(const SpareBitmap&) = delete;
    SpareBitmap& operator=(const SpareBitmap&) = delete;
    ~SpareBitmap() { Drop(); }

    void Drop();
    // Gives the file the name `target`, where no file of that name exists;
    // otherwise deletes it.  The bitmap writer then writes over it.
    void MoveTo(const std::string& target);
};

// What the stored frames leave behind them for the next ones.
struct FrameFiles {
    SpareBitmap spare;
    // Animation directories made so far: each is made once per run.
    std::unordered_set<int32_t> directories;
    // Frames left under their own names because their targets existed.
    size_t keptByName = 0;
};

// Writes the frame as "<name>.jpg" from `prepared` (its JPEG data, encoded
// from this very frame) after its bitmap, given as the laid-out file `bmp`
// or, when that has none, as the picture `frame`; then moves it to its place.  The move
// never replaces an existing target: the frame then stays under its own name,
// which the first time is said on standard error.  A frame named like a sheet
// ("0000001f") replaces that sheet's file: the store forgets the sheet.
RunEnd StoreFrame(std::unique_ptr<FBitmap> frame, const BmpFileBytes& bmp, const PreparedJpeg& prepared,
                  std::string_view name, const IndexEntry& entry, FrameFiles* files, SheetStore* sheets);

// The phase's last word on frames left under their own names, when the first
// one's warning did not tell them all.
void ReportFramesKeptByName(const FrameFiles& files);

// The record ID a frame's name gives a sheet file when its last component is
// 8 hexadecimal digits, in either letter case; false otherwise.
bool SheetNamedBy(std::string_view frameName, uint32_t* id);
