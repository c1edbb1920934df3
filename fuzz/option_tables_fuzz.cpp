// The option-table readers on arbitrary bytes: the first four bytes give the
// lengths of "-INDEX.OPT" and "-ANIMS.OPT", the rest is "-IMAGES.OPT", whose
// pieces are copied between two small rasters.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "frames/images_table.h"
#include "frames/index_table.h"
#include "frames/piece_copy.h"
#include "raster/bitmap.h"

namespace {

using FilePtr = std::unique_ptr<FILE, int (*)(FILE*)>;

FilePtr Stream(std::vector<unsigned char>* bytes)
{
    // A stream over no bytes at all still needs a buffer to point at.
    bytes->push_back(0);
    return FilePtr(fmemopen(bytes->data(), bytes->size() - 1, "rb"), std::fclose);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The readers print every name; keep the fuzzer's console quiet.
    std::freopen("/dev/null", "w", stdout);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4) {
        return 0;
    }
    const size_t indexLength = std::min<size_t>(size - 4, data[0] | data[1] << 8);
    const size_t animsLength = std::min<size_t>(size - 4 - indexLength, data[2] | data[3] << 8);
    const uint8_t* at = data + 4;
    std::vector<unsigned char> index(at, at + indexLength);
    std::vector<unsigned char> anims(at + indexLength, at + indexLength + animsLength);
    std::vector<unsigned char> images(at + indexLength + animsLength, data + size);
    FilePtr indexFile = Stream(&index);
    FilePtr animsFile = Stream(&anims);
    FilePtr imagesFile = Stream(&images);
    if (!indexFile || !animsFile || !imagesFile) {
        return 0;
    }

    IndexTable table;
    ReadIndexTable(indexFile.get(), animsFile.get(), &table);

    FBitmap sheet(24, 16);
    int32_t frameCount = 0;
    for (int entry = 0; entry < 16 && ReadImageEntry(imagesFile.get(), &frameCount); ++entry) {
        for (int32_t i = 0; i < frameCount; ++i) {
            std::string name;
            FrameHeader header;
            if (ReadFrameName(imagesFile.get(), &name) || ReadFrameHeader(imagesFile.get(), &header)) {
                return 0;
            }
            // Frames are capped in the harness: a large frame only costs time.
            FBitmap frame(std::min(header.width, 40), std::min(header.height, 40));
            for (int32_t p = 0; p < header.pieceCount; ++p) {
                Piece piece;
                if (ReadPiece(imagesFile.get(), &piece)) {
                    return 0;
                }
                CopyPiece(sheet, &frame, piece);
            }
        }
    }
    return 0;
}
