// BMP to JPEG: the rows go from the file to the encoder in blocks, in the
// BMP's own blue-green-red order, with no FBitmap in between; or data encoded
// ahead from the same picture is written as it is.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "codec/jpeg_codec.h"
#include "extractor/convert/jpeg_step_failure.h"
#include "extractor/convert/jpeg_steps.h"
#include "extractor/raster/bmp.h"
#include "platform/file_ptr.h"
#include "platform/files.h"
#include "platform/raw_file.h"

namespace {

// JPEG files go through stdio buffers of this size: few system calls for
// libjpeg's small writes.
constexpr size_t kJpegFileBuffer = 256 * 1024;

bool EncodeFailed(const char* bmpPath, const char* reason)
{
    std::fprintf(stderr, "JPEG encoding of %s failed: %s\n", bmpPath, reason);
    return false;
}

// Writes out and closes the JPEG file.  A file that could not be written
// completely is removed (FinishOutputFile).
bool FinishJpegFile(const char* bmpPath, std::string name, OutputFile out, std::string* jpegPath)
{
    if (!FinishOutputFile(std::move(out))) {
        return EncodeFailed(bmpPath, ("cannot write " + name).c_str());
    }
    if (jpegPath != nullptr) {
        *jpegPath = std::move(name);
    }
    return true;
}

// Encodes the picture of `height` rows of `stride` bytes, top row first.
PreparedJpeg EncodeRows(const unsigned char* rows, size_t stride, int32_t width, int32_t height,
                        JpegSampleOrder order)
{
    PreparedJpeg prepared;
    if (rows == nullptr || width <= 0 || height <= 0) {
        return prepared;
    }
    JpegEncoder encoder = NewJpegEncoder();
    if (!StartJpegEncode(encoder.get(), &prepared.data, width, height, order)) {
        return prepared;
    }
    for (int32_t y = 0; y < height; ++y) {
        if (!WriteJpegRow(encoder.get(), rows + static_cast<size_t>(y) * stride)) {
            return prepared;
        }
    }
    prepared.encoded = FinishJpegEncode(encoder.get());
    prepared.width = width;
    prepared.height = height;
    return prepared;
}

// Encodes the BMP file's rows into `out`: the file holds the bottom row first,
// the encoder takes the top row first, so each block of rows is read at once
// from its place and given to the encoder from its last row back.  Rows the
// file does not supply are zero, as FBitmap::LoadBmp reads them.
bool EncodeBmpRows(const char* bmpPath, RawFile* bmp, const BmpHeader& header, FILE* out)
{
    JpegEncoder encoder = NewJpegEncoder();
    if (!StartJpegEncode(encoder.get(), out, header.width, header.height, JpegSampleOrder::kBgr)) {
        return EncodeFailed(bmpPath, JpegError(encoder.get()));
    }
    const int64_t stride = BmpRowStride(header.width);
    const int blockRows = BmpBlockRows(stride, header.height);
    std::vector<unsigned char> block(static_cast<size_t>(stride) * static_cast<size_t>(blockRows));
    for (int32_t top = 0; top < header.height; top += blockRows) {
        const int32_t rows = std::min(blockRows, header.height - top);
        const size_t blockSize = static_cast<size_t>(stride) * static_cast<size_t>(rows);
        const int64_t offset = int64_t{header.dataOffset} + (header.height - top - rows) * stride;
        const size_t got = bmp->ReadAt(offset, block.data(), blockSize);
        if (got < blockSize) {
            std::memset(block.data() + got, 0, blockSize - got);
        }
        for (int32_t k = 0; k < rows; ++k) {
            const unsigned char* row = block.data() + static_cast<size_t>(rows - 1 - k) * static_cast<size_t>(stride);
            if (!WriteJpegRow(encoder.get(), row)) {
                return EncodeFailed(bmpPath, JpegError(encoder.get()));
            }
        }
    }
    if (!FinishJpegEncode(encoder.get())) {
        return EncodeFailed(bmpPath, JpegError(encoder.get()));
    }
    return true;
}

// True when the prepared data is that of the picture the BMP file holds whole,
// as the writer lays it out: its rows right after the header, none cut short.
bool HoldsPreparedPicture(RawFile* bmp, const BmpHeader& header, const PreparedJpeg* prepared)
{
    unsigned char lastByte = 0;
    return prepared != nullptr && prepared->encoded && prepared->width == header.width &&
           prepared->height == header.height && header.dataOffset == kBmpHeaderSize &&
           bmp->ReadAt(int64_t{kBmpHeaderSize} + BmpRowStride(header.width) * header.height - 1, &lastByte, 1) == 1;
}

}  // namespace

std::string JpegName(const char* path)
{
    std::string name(path, PathExtensionOffset(path));
    name += ".jpg";
    return name;
}

PreparedJpeg EncodeJpeg(const FBitmap& image)
{
    // FPixel is blue, green, red and alpha: the encoder skips the alpha.
    return EncodeRows(reinterpret_cast<const unsigned char*>(image.pixels.get()),
                      static_cast<size_t>(std::max(image.width, 0)) * sizeof(FPixel), image.width, image.height,
                      JpegSampleOrder::kBgrx);
}

PreparedJpeg EncodeJpegRgbRows(const unsigned char* rgb, int32_t width, int32_t height)
{
    return EncodeRows(rgb, static_cast<size_t>(std::max(width, 0)) * 3, width, height, JpegSampleOrder::kRgb);
}

bool ConvertBmpToJpeg(const char* bmpPath, std::string* jpegPath, const BmpToJpegOptions& options)
{
    const PreparedJpeg* prepared = options.prepared;
    const bool takePrepared = options.bmpWrittenFromPrepared && prepared != nullptr && prepared->encoded;
    RawFile bmp;
    BmpHeader header;
    if (!takePrepared) {
        // The bitmap is the one its step has just written; when it is the
        // container, that step could not write it.
        const std::string bmpNative = NativePath(bmpPath);
        if (IsProtectedFile(bmpNative.c_str())) {
            return EncodeFailed(bmpPath, (std::string(bmpPath) + " is the container file").c_str());
        }
        if (!bmp.OpenForReading(bmpNative.c_str())) {
            return EncodeFailed(bmpPath, "the file cannot be opened");
        }
        // The picture is taken as FBitmap::LoadBmp reads it: fields a short
        // file lacks are zero, and so are the pixels it does not supply.
        unsigned char headerBytes[kBmpHeaderSize] = {};
        bmp.Read(headerBytes, sizeof headerBytes);
        header = ParseBmpHeader(headerBytes);
        if (header.bitsPerPixel != 24) {
            return EncodeFailed(bmpPath, "it is not a 24-bit bitmap");
        }
        if (header.width <= 0 || header.height <= 0 || !IsAcceptableImageSize(header.width, header.height)) {
            char reason[64];
            std::snprintf(reason, sizeof reason, "its size %dx%d cannot be encoded", header.width, header.height);
            return EncodeFailed(bmpPath, reason);
        }
    }
    std::string name = JpegName(bmpPath);
    if (name == bmpPath) {
        return EncodeFailed(bmpPath, "the JPEG file would replace the bitmap itself");
    }
    // Dropped on any failure below, the JPEG file is removed: a file that
    // could not be written completely never stays under its name.
    const std::string jpegNative = NativePath(name.c_str());
    StreamBuffer outBuffer;
    OutputFile out = CreateOutputFile(jpegNative.c_str());
    if (out == nullptr) {
        return EncodeFailed(bmpPath, CreateFailure(name, jpegNative).c_str());
    }
    if (takePrepared || HoldsPreparedPicture(&bmp, header, prepared)) {
        // One write of data at hand needs no buffer.
        std::setvbuf(out.get(), nullptr, _IONBF, 0);
        std::fwrite(prepared->data.data(), 1, prepared->data.size(), out.get());
        if (options.wrotePrepared != nullptr) {
            *options.wrotePrepared = true;
        }
    } else {
        outBuffer = MakeStreamBuffer(kJpegFileBuffer);
        UseStreamBuffer(out.get(), &outBuffer);
        if (!EncodeBmpRows(bmpPath, &bmp, header, out.get())) {
            return false;
        }
    }
    return FinishJpegFile(bmpPath, std::move(name), std::move(out), jpegPath);
}
