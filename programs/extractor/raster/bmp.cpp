// FBitmap's 24-bit BMP reader and writer.
#include "extractor/raster/bmp.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "common/le.h"
#include "extractor/raster/bitmap.h"
#include "platform/files.h"
#include "platform/raw_file.h"

namespace {

// Field offsets within the 54 header bytes.
constexpr size_t kSignatureOffset = 0;
constexpr size_t kFileSizeOffset = 2;
constexpr size_t kDataOffsetOffset = 10;
constexpr size_t kInfoSizeOffset = 14;
constexpr size_t kWidthOffset = 18;
constexpr size_t kHeightOffset = 22;
constexpr size_t kPlanesOffset = 26;
constexpr size_t kBitsPerPixelOffset = 28;
constexpr size_t kImageSizeOffset = 34;

constexpr uint32_t kInfoHeaderSize = 40;

// Reads the stored rows into `pixels` (header.width x header.height), each
// block of `blockRows` rows at once through `block`.  The first stored row is
// the bottom row.  Once the file runs short the remaining pixels keep their
// zero.
void ReadBmpRows(RawFile* file, const BmpHeader& header, int32_t blockRows, unsigned char* block, FPixel* pixels)
{
    const int64_t stride = BmpRowStride(header.width);
    int64_t offset = header.dataOffset;
    for (int32_t done = 0; done < header.height && header.width > 0;) {
        const int32_t rows = std::min(blockRows, header.height - done);
        const size_t want = static_cast<size_t>(stride) * static_cast<size_t>(rows);
        const size_t got = file->ReadAt(offset, block, want);
        if (got < want) {
            std::memset(block + got, 0, want - got);
        }
        // Rows the file supplied at least in part.
        const auto supplied = static_cast<int32_t>(std::min<size_t>(rows, (got + static_cast<size_t>(stride) - 1) /
                                                                              static_cast<size_t>(stride)));
        for (int32_t k = 0; k < supplied; ++k) {
            const int32_t y = header.height - 1 - (done + k);
            FPixel* out = pixels + static_cast<size_t>(y) * static_cast<size_t>(header.width);
            const unsigned char* in = block + static_cast<size_t>(k) * static_cast<size_t>(stride);
            for (int32_t x = 0; x < header.width; ++x, in += 3) {
                out[x].blue = in[0];
                out[x].green = in[1];
                out[x].red = in[2];
            }
        }
        if (got < want) {
            break;
        }
        done += rows;
        offset += static_cast<int64_t>(want);
    }
}

}  // namespace

BmpHeader ParseBmpHeader(const unsigned char* bytes)
{
    BmpHeader header;
    header.dataOffset = ReadLe32(bytes + kDataOffsetOffset);
    header.width = ReadLe32Signed(bytes + kWidthOffset);
    header.height = ReadLe32Signed(bytes + kHeightOffset);
    header.bitsPerPixel = ReadLe16(bytes + kBitsPerPixelOffset);
    return header;
}

void BuildBmpHeader(int32_t width, int32_t height, unsigned char* bytes)
{
    // An acceptable size keeps these products far below 4 GiB.
    const auto imageSize = static_cast<uint32_t>(BmpRowStride(width) * height);
    std::memset(bytes, 0, kBmpHeaderSize);
    bytes[kSignatureOffset] = 'B';
    bytes[kSignatureOffset + 1] = 'M';
    WriteLe32(bytes + kFileSizeOffset, imageSize + static_cast<uint32_t>(kBmpHeaderSize));
    WriteLe32(bytes + kDataOffsetOffset, static_cast<uint32_t>(kBmpHeaderSize));
    WriteLe32(bytes + kInfoSizeOffset, kInfoHeaderSize);
    WriteLe32(bytes + kWidthOffset, static_cast<uint32_t>(width));
    WriteLe32(bytes + kHeightOffset, static_cast<uint32_t>(height));
    WriteLe16(bytes + kPlanesOffset, 1);
    WriteLe16(bytes + kBitsPerPixelOffset, 24);
    WriteLe32(bytes + kImageSizeOffset, imageSize);
}

bool FBitmap::LoadBmp(const char* path)
{
    RawFile file;
    if (!file.OpenForReading(NativePath(path).c_str())) {
        std::printf("File %s open error!", path);
        return false;
    }
    // Fields that a short file does not supply stay zero.
    unsigned char headerBytes[kBmpHeaderSize] = {};
    file.Read(headerBytes, sizeof headerBytes);
    const BmpHeader header = ParseBmpHeader(headerBytes);
    if (header.bitsPerPixel != 24) {
        std::printf("Bitmap %s must be 24 bpp!", path);
        return false;
    }
    // Negative sizes (rows stored top row first, or a nonsense width) are
    // outside what this reader handles.
    if (!FitsPixelLimit(header.width, header.height)) {
        std::printf("Bitmap %s size %dx%d is not supported!", path, header.width, header.height);
        return false;
    }

    const size_t count = static_cast<size_t>(int64_t{header.width} * header.height);
    const int64_t stride = BmpRowStride(header.width);
    const int32_t blockRows = BmpBlockRows(stride, header.height);
    // An empty picture reads no row, so a wide one needs no block.
    PixelArray newPixels = TryAllocateZeroedPixels(count);
    std::unique_ptr<unsigned char[]> block =
        TryAllocateZeroed<unsigned char>(count == 0 ? 0 : static_cast<size_t>(stride) * static_cast<size_t>(blockRows));
    if (!newPixels || !block) {
        std::printf("Bitmap %s of %dx%d pixels cannot be held in memory!", path, header.width, header.height);
        return false;
    }
    ReadBmpRows(&file, header, blockRows, block.get(), newPixels.get());
    pixels = std::move(newPixels);
    width = header.width;
    height = header.height;
    return true;
}

namespace {

// Writes a width x height 24-bit BMP file whose stored rows packRows lays
// out, `rows` of them from stored row `first` on (the bottom row is stored
// first), into a zeroed block of `stride`-byte rows.  Prints the writer's
// messages; the size must fit the pixel limit.
template <typename PackRows>
bool WriteBmpFile(const char* path, int32_t width, int32_t height, PackRows packRows)
{
    const bool empty = int64_t{width} * height == 0;
    const int64_t stride = BmpRowStride(width);
    const int32_t blockRows = BmpBlockRows(stride, height);
    // The header goes out with the first block of rows, in one write.
    std::unique_ptr<unsigned char[]> buffer = TryAllocateZeroed<unsigned char>(
        kBmpHeaderSize + (empty ? 0 : static_cast<size_t>(stride) * static_cast<size_t>(blockRows)));
    if (!buffer) {
        std::printf("Bitmap %s of %dx%d pixels cannot be held in memory!", path, width, height);
        return false;
    }
    RawFile file;
    if (!file.CreateForWriting(NativePath(path).c_str())) {
        std::printf("Cannot create bitmap file %s!", path);
        return false;
    }
    BuildBmpHeader(width, height, buffer.get());
    unsigned char* block = buffer.get() + kBmpHeaderSize;
    int64_t offset = 0;
    bool written = true;
    if (empty) {
        written = file.WriteAt(offset, buffer.get(), kBmpHeaderSize);
    }

    // Stored bottom row first, a block of rows per write.  Pad bytes stay
    // zero from here on.
    for (int32_t done = 0; done < height && !empty && written;) {
        const int32_t rows = std::min(blockRows, height - done);
        packRows(done, rows, stride, block);
        const size_t size = static_cast<size_t>(stride) * static_cast<size_t>(rows);
        if (done == 0) {
            written = file.WriteAt(0, buffer.get(), kBmpHeaderSize + size);
            offset = static_cast<int64_t>(kBmpHeaderSize + size);
        } else {
            written = file.WriteAt(offset, block, size);
            offset += static_cast<int64_t>(size);
        }
        done += rows;
    }
    // A file not written completely (a full disk) is not closed here but
    // dropped, and RawFile removes it.
    if (!written || !file.Close()) {
        std::printf("Cannot write bitmap file %s!", path);
        return false;
    }
    return true;
}

// Stored rows `first` to first + rows - 1 of the picture (the bottom row is
// stored first) into `block`, `stride` bytes a row; pad bytes are left as
// they are.
void PackBitmapRows(const FBitmap& picture, int32_t first, int32_t rows, int64_t stride, unsigned char* block)
{
    for (int32_t k = 0; k < rows; ++k) {
        const int32_t y = picture.height - 1 - (first + k);
        const FPixel* in = picture.pixels.get() + static_cast<size_t>(y) * static_cast<size_t>(picture.width);
        unsigned char* out = block + static_cast<size_t>(k) * static_cast<size_t>(stride);
        for (int32_t x = 0; x < picture.width; ++x, out += 3) {
            out[0] = in[x].blue;
            out[1] = in[x].green;
            out[2] = in[x].red;
        }
    }
}

bool IsSavable(const FBitmap& picture)
{
    // An image whose fields disagree would steer the row loop out of its
    // pixel array.
    return FitsPixelLimit(picture.width, picture.height) &&
           (picture.pixels != nullptr || int64_t{picture.width} * picture.height == 0);
}

}  // namespace

bool FBitmap::SaveBmp(const char* path) const
{
    // Refused before any file is created.
    if (!IsSavable(*this)) {
        std::printf("Bitmap %s size %dx%d is not supported!", path, width, height);
        return false;
    }
    return WriteBmpFile(path, width, height, [this](int32_t first, int32_t rows, int64_t stride, unsigned char* block) {
        PackBitmapRows(*this, first, rows, stride, block);
    });
}

BmpFileBytes LayOutBmpFile(const FBitmap& picture)
{
    BmpFileBytes bytes;
    if (!IsSavable(picture)) {
        return bytes;
    }
    const bool empty = int64_t{picture.width} * picture.height == 0;
    const int64_t stride = BmpRowStride(picture.width);
    const size_t size = kBmpHeaderSize + (empty ? 0 : static_cast<size_t>(stride) * static_cast<size_t>(picture.height));
    // Every byte is set below: the header, each row's pixels and its pad
    // bytes.
    bytes.data = TryAllocateForOverwrite<unsigned char>(size);
    if (bytes.data == nullptr) {
        return bytes;
    }
    bytes.size = size;
    BuildBmpHeader(picture.width, picture.height, bytes.data.get());
    if (!empty) {
        unsigned char* rows = bytes.data.get() + kBmpHeaderSize;
        PackBitmapRows(picture, 0, picture.height, stride, rows);
        const size_t pixelBytes = static_cast<size_t>(picture.width) * 3;
        const size_t pad = static_cast<size_t>(stride) - pixelBytes;
        for (int32_t y = 0; pad > 0 && y < picture.height; ++y) {
            std::memset(rows + static_cast<size_t>(y) * static_cast<size_t>(stride) + pixelBytes, 0, pad);
        }
    }
    return bytes;
}

bool WriteBmpFileBytes(const BmpFileBytes& bytes, const char* path)
{
    RawFile file;
    if (!file.CreateForWriting(NativePath(path).c_str())) {
        std::printf("Cannot create bitmap file %s!", path);
        return false;
    }
    // A file not written completely is dropped, and RawFile removes it.
    if (!file.WriteAt(0, bytes.data.get(), bytes.size) || !file.Close()) {
        std::printf("Cannot write bitmap file %s!", path);
        return false;
    }
    return true;
}

bool SaveRgbRowsAsBmp(const unsigned char* rgb, int32_t width, int32_t height, const char* path)
{
    if (!FitsPixelLimit(width, height) || (rgb == nullptr && int64_t{width} * height != 0)) {
        std::printf("Bitmap %s size %dx%d is not supported!", path, width, height);
        return false;
    }
    const size_t rowBytes = static_cast<size_t>(width) * 3;
    return WriteBmpFile(path, width, height, [&](int32_t first, int32_t rows, int64_t stride, unsigned char* block) {
        for (int32_t k = 0; k < rows; ++k) {
            const int32_t y = height - 1 - (first + k);
            const unsigned char* in = rgb + static_cast<size_t>(y) * rowBytes;
            unsigned char* out = block + static_cast<size_t>(k) * static_cast<size_t>(stride);
            for (size_t i = 0; i < rowBytes; i += 3) {
                out[i] = in[i + 2];
                out[i + 1] = in[i + 1];
                out[i + 2] = in[i];
            }
        }
    });
}
