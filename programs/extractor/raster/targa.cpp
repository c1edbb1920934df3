#include "extractor/raster/targa.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "common/le.h"
#include "platform/files.h"
#include "platform/raw_file.h"

namespace {

// The header's fields, each with the values this reader takes from it.
constexpr size_t kHeaderSize = kTgaHeaderSize;
constexpr size_t kIdLengthOffset = 0;
constexpr size_t kImageTypeOffset = 2;
constexpr unsigned char kTrueColourType = 2;  // the only type read
constexpr size_t kWidthOffset = 12;
constexpr size_t kHeightOffset = 14;
constexpr size_t kPixelDepthOffset = 16;
constexpr unsigned char kPixelDepth = 32;  // the only depth read
constexpr size_t kDescriptorOffset = 17;
constexpr unsigned char kTopFirstBit = 0x20;
constexpr unsigned char kRightFirstBit = 0x10;

constexpr size_t kFooterSize = kTgaFooterSize;
constexpr size_t kFooterExtensionOffset = 0;
constexpr size_t kFooterSignatureOffset = 8;
// The signature with its terminating NUL: 18 bytes.
constexpr char kFooterSignature[] = "TRUEVISION-XFILE.";
static_assert(sizeof kFooterSignature == 18);

constexpr int64_t kAttributesTypeOffset = 494;
constexpr unsigned char kPremultipliedAttributes = 4;

// True when the file's TGA 2.0 extension area declares its colours
// premultiplied by alpha.  A file without a complete footer, with another
// signature or with no extension area has straight colours.
bool HasPremultipliedColours(RawFile* file)
{
    unsigned char footer[kFooterSize];
    if (file->Seek(-static_cast<int64_t>(kFooterSize), SEEK_END) < 0 ||
        file->Read(footer, sizeof footer) != sizeof footer) {
        return false;
    }
    if (std::memcmp(footer + kFooterSignatureOffset, kFooterSignature, sizeof kFooterSignature) != 0) {
        return false;
    }
    const uint32_t extensionOffset = ReadLe32(footer + kFooterExtensionOffset);
    if (extensionOffset == 0) {
        return false;
    }
    // A byte that cannot be read counts as 0.
    unsigned char attributesType = 0;
    file->ReadAt(int64_t{extensionOffset} + kAttributesTypeOffset, &attributesType, 1);
    return attributesType == kPremultipliedAttributes;
}

// (value x 255) / alpha, of which only the low eight bits are kept: 200 with
// alpha 100 gives 510, stored as 254.
unsigned char Unpremultiply(unsigned char value, unsigned char alpha)
{
    return static_cast<unsigned char>((unsigned{value} * 255u / alpha) & 0xffu);
}

// One row of the file's BGRA pixels into the raster's row, mirrored where the
// file's rows run from the right.
void StoreTgaRow(const unsigned char* in, size_t columns, bool premultiplied, bool rightFirst, FPixel* out)
{
    for (size_t n = 0; n < columns; ++n, in += 4) {
        unsigned char b = in[0];
        unsigned char g = in[1];
        unsigned char r = in[2];
        const unsigned char a = in[3];
        if (premultiplied && a != 0) {
            b = Unpremultiply(b, a);
            g = Unpremultiply(g, a);
            r = Unpremultiply(r, a);
        }
        FPixel& pixel = out[rightFirst ? columns - 1 - n : n];
        pixel.blue = b;
        pixel.green = g;
        pixel.red = r;
        pixel.alpha = static_cast<unsigned char>(a >> 1);
    }
}

}  // namespace

bool FBitmap::LoadTga(const char* path)
{
    RawFile file;
    if (!file.OpenForReading(NativePath(path).c_str())) {
        std::printf("File open error %s!", path);
        return false;
    }
    const bool premultiplied = HasPremultipliedColours(&file);

    // Fields that a short file does not supply stay zero.
    unsigned char header[kHeaderSize] = {};
    file.Seek(0, SEEK_SET);
    file.Read(header, sizeof header);
    if (header[kImageTypeOffset] != kTrueColourType) {
        std::printf("Targa must be true color!");
        return false;
    }
    if (header[kPixelDepthOffset] != kPixelDepth) {
        std::printf("Targa must be 32 bpp!");
        return false;
    }
    const int32_t newWidth = ReadLe16(header + kWidthOffset);
    const int32_t newHeight = ReadLe16(header + kHeightOffset);
    if (!FitsPixelLimit(newWidth, newHeight)) {
        std::printf("Targa size %dx%d is too large!", newWidth, newHeight);
        return false;
    }
    const bool topFirst = (header[kDescriptorOffset] & kTopFirstBit) != 0;
    const bool rightFirst = (header[kDescriptorOffset] & kRightFirstBit) != 0;

    const size_t columns = static_cast<size_t>(newWidth);
    PixelArray newPixels = TryAllocateZeroedPixels(columns * static_cast<size_t>(newHeight));
    if (!newPixels) {
        std::printf("Targa of %dx%d pixels cannot be held in memory!", newWidth, newHeight);
        return false;
    }
    // The colour map is not examined: the pixels follow the image ID.
    file.Seek(static_cast<int64_t>(kHeaderSize) + header[kIdLengthOffset], SEEK_SET);
    const size_t rowBytes = columns * 4;
    std::vector<unsigned char> row(rowBytes);
    for (int32_t k = 0; k < newHeight; ++k) {
        const size_t got = file.Read(row.data(), rowBytes);
        if (got < rowBytes) {
            // The pixels the file does not supply stay zero.
            std::memset(row.data() + got, 0, rowBytes - got);
        }
        const int32_t y = topFirst ? k : newHeight - 1 - k;
        FPixel* out = newPixels.get() + static_cast<size_t>(y) * columns;
        StoreTgaRow(row.data(), columns, premultiplied, rightFirst, out);
        if (got < rowBytes) {
            break;
        }
    }

    pixels = std::move(newPixels);
    width = newWidth;
    height = newHeight;
    return true;
}
