// The short way for the common sheet: the whole file is in memory, its image
// data is inflated at once by libdeflate, and each row is unfiltered when it
// is asked for.  Anything unusual, and any doubt (a CRC, the inflated size,
// compressed data left over, a filter type), declines the file, which
// libpng's way then takes from its first byte.  So every file gives what
// libpng gives, failures and their messages included, but for one kind of
// damage: libdeflate reads a few codes of deflate data that zlib refuses
// (the length symbols 286 and 287, the distance symbols 30 and 31, more code
// lengths than symbols, an incomplete code's unused codeword), as their
// nearest valid meaning, where libpng stops with zlib's message.  No encoder
// writes them, and checking for them would take a second pass over the data.

#include <libdeflate.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "codec/png_chunks.h"
#include "codec/png_decode.h"
#include "codec/png_decoders.h"
#include "codec/png_rows.h"
#include "platform/memory.h"

struct PngShortWay {
    size_t channels = 0;
    size_t stride = 0;  // bytes of a row's samples
    // Rows of stride + 1 bytes, each a filter type and the samples: first a
    // row of zeros, the one above the first row, then the picture's rows.
    std::unique_ptr<unsigned char[]> image;
};

void PngWayRelease::operator()(PngShortWay* way) const
{
    std::default_delete<PngShortWay>()(way);
}

namespace {

constexpr uint64_t kMaxShortWayImage = uint64_t{512} << 20;
constexpr int kMaxShortWayAncillary = 16;

struct DeflateRelease {
    void operator()(libdeflate_decompressor* decompressor) const { libdeflate_free_decompressor(decompressor); }
};

bool IsSkippedChunk(const unsigned char* type)
{
    for (int i = 0; i < kPngSkippedChunkCount; ++i) {
        if (std::memcmp(type, kPngSkippedChunks + 5 * i, 4) == 0) {
            return true;
        }
    }
    return false;
}

bool IsChunkName(const unsigned char* type)
{
    for (int i = 0; i < 4; ++i) {
        const unsigned char c = type[i];
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) {
            return false;
        }
    }
    return true;
}

// What the walk over a file's chunks found.
struct SheetChunks {
    uint32_t width = 0;
    uint32_t height = 0;
    size_t channels = 0;
    size_t firstData = 0;  // offset of the first IDAT chunk; the others follow it
    size_t dataChunks = 0;
    size_t compressedSize = 0;
};

// Walks the chunks up to IEND; false unless the file is a common sheet.
bool ReadChunks(const unsigned char* bytes, size_t size, SheetChunks* sheet)
{
    if (!HasPngSignature(bytes, size)) {
        return false;
    }
    bool headerSeen = false;
    bool dataEnded = false;
    int ancillary = 0;
    PngChunk chunk;
    for (size_t at = kPngSignatureSize;;) {
        if (!ReadPngChunkAt(bytes, size, at, &chunk)) {
            return false;
        }
        const uint32_t length = chunk.length;
        const unsigned char* type = chunk.whole + 4;
        const unsigned char* data = chunk.data;
        if (!IsChunkName(type) || !chunk.crcHolds) {
            return false;
        }
        const bool critical = (type[0] & 0x20) == 0;
        if (!headerSeen) {
            if (std::memcmp(type, "IHDR", 4) != 0 || length != 13) {
                return false;
            }
            sheet->width = ReadPngBe32(data);
            sheet->height = ReadPngBe32(data + 4);
            const bool rgb = data[9] == 2;
            const bool rgba = data[9] == 6;
            if (sheet->width == 0 || sheet->height == 0 || sheet->width > kPngMaxSide || sheet->height > kPngMaxSide ||
                uint64_t{sheet->width} * sheet->height > kPngMaxPixels || data[8] != 8 || !(rgb || rgba) ||
                data[10] != 0 || data[11] != 0 || data[12] != 0) {
                return false;
            }
            sheet->channels = rgba ? 4 : 3;
            headerSeen = true;
        } else if (std::memcmp(type, "IDAT", 4) == 0) {
            if (dataEnded) {
                return false;
            }
            if (sheet->dataChunks++ == 0) {
                sheet->firstData = at;
            }
            sheet->compressedSize += length;
        } else if (std::memcmp(type, "IEND", 4) == 0) {
            return sheet->dataChunks > 0;
        } else {
            // Only the ancillary chunks the decode skips, a few of them.
            if (critical || length > kPngMaxChunkBytes || ++ancillary > kMaxShortWayAncillary ||
                !IsSkippedChunk(type)) {
                return false;
            }
            dataEnded = sheet->dataChunks > 0;
        }
        at += 12 + size_t{length};
    }
}

// Copies the data of the run of IDAT chunks together into `into`, which may
// lie over the data of the first chunk: every piece moves towards the start.
void GatherImageData(const unsigned char* bytes, const SheetChunks& sheet, unsigned char* into)
{
    size_t gathered = 0;
    for (size_t at = sheet.firstData; gathered < sheet.compressedSize;) {
        const uint32_t length = ReadPngBe32(bytes + at);
        std::memmove(into + gathered, bytes + at + 8, length);
        gathered += length;
        at += 12 + size_t{length};
    }
}

// The image data as one zlib stream with the header the short way takes:
// where it spreads over several IDAT chunks, gathered into `inPlace` (the
// file's own bytes) when given, otherwise into *gathered.  Null when it
// cannot be had or has another header.
const unsigned char* ImageData(const unsigned char* bytes, const SheetChunks& sheet, unsigned char* inPlace,
                               std::unique_ptr<unsigned char[]>* gathered)
{
    const unsigned char* compressed = bytes + sheet.firstData + 8;
    if (sheet.dataChunks > 1) {
        unsigned char* into = inPlace ? inPlace + sheet.firstData + 8 : nullptr;
        if (!into) {
            gathered->reset(new (std::nothrow) unsigned char[sheet.compressedSize]);
            into = gathered->get();
        }
        if (!into) {
            return nullptr;
        }
        GatherImageData(bytes, sheet, into);
        compressed = into;
    }
    if (compressed[0] != 0x78 || (compressed[0] * 256u + compressed[1]) % 31 != 0 || (compressed[1] & 0x20) != 0) {
        return nullptr;
    }
    return compressed;
}

// Decodes the file up to its filtered rows, whose filter types are all known.
// `inPlace`, when given, is the file's own bytes, where several IDAT chunks'
// data is gathered.
bool Start(const unsigned char* bytes, size_t size, unsigned char* inPlace, PngRows* rows)
{
    SheetChunks sheet;
    if (size > kPngShortWayMaxFile || !ReadChunks(bytes, size, &sheet)) {
        return false;
    }
    // The zlib header of a 32 KiB window (libdeflate assumes that window
    // whatever the stream declares) and no preset dictionary.  The stream's
    // closing checksum is not checked, as libpng is told to ignore it.
    constexpr size_t kZlibHeader = 2;
    constexpr size_t kZlibChecksum = 4;
    const size_t stride = size_t{sheet.width} * sheet.channels;
    const uint64_t imageSize = uint64_t{stride + 1} * sheet.height;
    if (sheet.compressedSize < kZlibHeader + kZlibChecksum || imageSize > kMaxShortWayImage) {
        return false;
    }
    std::unique_ptr<unsigned char[]> gathered;
    const unsigned char* compressed = ImageData(bytes, sheet, inPlace, &gathered);
    if (compressed == nullptr) {
        return false;
    }

    std::unique_ptr<PngShortWay, PngWayRelease> way(std::make_unique<PngShortWay>().release());
    way->channels = sheet.channels;
    way->stride = stride;
    const size_t total = static_cast<size_t>(imageSize) + stride + 1;
    way->image.reset(new (std::nothrow) unsigned char[total]);
    if (!way->image) {
        return false;
    }
    PrepareMemoryForWriting(way->image.get(), total);
    std::memset(way->image.get(), 0, stride + 1);
    std::unique_ptr<libdeflate_decompressor, DeflateRelease> inflater(libdeflate_alloc_decompressor());
    unsigned char* const picture = way->image.get() + stride + 1;
    size_t used = 0;
    if (!inflater ||
        libdeflate_deflate_decompress_ex(inflater.get(), compressed + kZlibHeader,
                                         sheet.compressedSize - kZlibHeader, picture,
                                         static_cast<size_t>(imageSize), &used,
                                         nullptr) != LIBDEFLATE_SUCCESS ||
        used != sheet.compressedSize - kZlibHeader - kZlibChecksum) {
        return false;
    }
    for (uint32_t y = 0; y < sheet.height; ++y) {
        if (picture[static_cast<size_t>(y) * (stride + 1)] > 4) {
            return false;
        }
    }
    rows->width = sheet.width;
    rows->height = sheet.height;
    rows->hasAlpha = sheet.channels == 4;
    rows->usesRoom = false;
    rows->nextRow = 0;
    rows->libpng.reset();
    rows->shortWay = std::move(way);
    return true;
}

}  // namespace

bool StartShortWay(const unsigned char* file, size_t size, PngRows* rows)
{
    return Start(file, size, nullptr, rows);
}

bool StartShortWayInPlace(unsigned char* file, size_t size, PngRows* rows)
{
    return Start(file, size, file, rows);
}

const unsigned char* NextShortWayRow(PngShortWay* way, uint32_t y)
{
    const size_t lineBytes = way->stride + 1;
    const unsigned char* above = way->image.get() + static_cast<size_t>(y) * lineBytes + 1;
    unsigned char* line = way->image.get() + (static_cast<size_t>(y) + 1) * lineBytes;
    UnfilterRow(line[0], line + 1, above, way->stride, way->channels);
    return line + 1;
}
