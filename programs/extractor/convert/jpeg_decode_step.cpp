// JPEG to BMP: decoded rows go to the BMP file in blocks, in the BMP's own
// blue-green-red order, bottom row first; or a picture decoded ahead is
// written the same way while the JPEG file still holds the bytes it came from.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "codec/jpeg_codec.h"
#include "extractor/convert/jpeg_step_failure.h"
#include "extractor/convert/jpeg_steps.h"
#include "extractor/raster/bmp.h"
#include "platform/file_ptr.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "platform/raw_file.h"

namespace {

// JPEG files are read through stdio buffers of this size: few system calls
// for libjpeg's small reads.
constexpr size_t kJpegFileBuffer = 256 * 1024;

// Larger JPEG files are not decoded ahead.
constexpr int64_t kMaxJpegAhead = int64_t{64} << 20;

bool DecodeFailed(const char* jpegPath, const char* reason)
{
    std::fprintf(stderr, "JPEG decoding of %s failed: %s\n", jpegPath, reason);
    return false;
}

// The one conversion between the two row layouts: `width` pixels of a BMP row
// (blue, green, red) into a raster row (alpha 0, as FBitmap::LoadBmp reads
// it), or back.
void BmpRowToPixels(const unsigned char* bgr, FPixel* out, int32_t width)
{
    for (int32_t x = 0; x < width; ++x, bgr += 3) {
        out[x].blue = bgr[0];
        out[x].green = bgr[1];
        out[x].red = bgr[2];
        out[x].alpha = 0;
    }
}

void PixelsToBmpRow(const FPixel* in, unsigned char* bgr, int32_t width)
{
    for (int32_t x = 0; x < width; ++x, bgr += 3) {
        bgr[0] = in[x].blue;
        bgr[1] = in[x].green;
        bgr[2] = in[x].red;
    }
}

void MovePicture(FBitmap* from, FBitmap* to)
{
    to->pixels = std::move(from->pixels);
    to->width = from->width;
    to->height = from->height;
}

// Pixels for a width x height picture whose every pixel the decoder is about
// to set: not zeroed first, and their pages mapped in one step rather than
// one fault at a time.  False, the raster empty, when they cannot be had.
bool AllocateForDecoding(FBitmap* raster, int32_t width, int32_t height)
{
    raster->Reset(0, 0);
    if (!FitsPixelLimit(width, height)) {
        return false;
    }
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    raster->pixels = TryAllocatePixels(count);
    if (raster->pixels == nullptr) {
        return false;
    }
    PrepareMemoryForWriting(raster->pixels.get(), count * sizeof(FPixel));
    raster->width = width;
    raster->height = height;
    return true;
}

FPixel* RasterRow(FBitmap* raster, int32_t y)
{
    return raster->pixels.get() + static_cast<size_t>(y) * static_cast<size_t>(raster->width);
}

// The whole content of an open file, read from its start, when it is no
// larger than `limit`; false otherwise.
bool ReadWholeFile(FILE* file, int64_t limit, std::vector<unsigned char>* bytes)
{
    if (SeekFile(file, 0, SEEK_END) != 0) {
        return false;
    }
    const int64_t size = TellFile(file);
    if (size < 0 || size > limit || SeekFile(file, 0, SEEK_SET) != 0) {
        return false;
    }
    bytes->resize(static_cast<size_t>(size));
    return std::fread(bytes->data(), 1, bytes->size(), file) == bytes->size() && std::fgetc(file) == EOF;
}

// True when the open file holds exactly `bytes`; the file is read from its
// start either way.
bool FileHoldsBytes(FILE* file, const std::vector<unsigned char>& bytes)
{
    std::vector<unsigned char> held;
    const bool same = ReadWholeFile(file, static_cast<int64_t>(bytes.size()), &held) && held == bytes;
    return SeekFile(file, 0, SEEK_SET) == 0 && same;
}

DecodedJpeg DecodeJpegBytes(std::vector<unsigned char> data)
{
    DecodedJpeg ahead;
    ahead.data = std::move(data);
    JpegDecoder decoder = NewJpegDecoder();
    int width = 0;
    int height = 0;
    if (!ReadJpegHeader(decoder.get(), ahead.data.data(), ahead.data.size(), &width, &height) ||
        !IsAcceptableImageSize(width, height) || !StartJpegDecode(decoder.get(), JpegSampleOrder::kBgrx)) {
        return ahead;
    }
    auto raster = std::make_unique<FBitmap>();
    if (!AllocateForDecoding(raster.get(), width, height)) {
        return ahead;
    }
    // The decoder writes each row's pixels in place, alpha 255.
    for (int y = 0; y < height; ++y) {
        if (!ReadJpegRow(decoder.get(), reinterpret_cast<unsigned char*>(RasterRow(raster.get(), y)))) {
            return ahead;
        }
    }
    if (!FinishJpegDecode(decoder.get())) {
        return ahead;
    }
    ahead.raster = std::move(raster);
    ahead.decoded = true;
    return ahead;
}

// Creates the bitmap of the decoding step and writes its header, failing as
// that step fails.  Dropped on any failure after this, the bitmap is removed
// (RawFile).
bool StartDecodedBmp(const char* jpegPath, const char* bmpPath, int width, int height, RawFile* bmp)
{
    const std::string bmpNative = NativePath(bmpPath);
    if (!bmp->CreateForWriting(bmpNative.c_str())) {
        return DecodeFailed(jpegPath, CreateFailure(bmpPath, bmpNative).c_str());
    }
    unsigned char headerBytes[kBmpHeaderSize];
    BuildBmpHeader(width, height, headerBytes);
    if (!bmp->WriteAt(0, headerBytes, sizeof headerBytes)) {
        return DecodeFailed(jpegPath, (std::string("cannot write ") + bmpPath).c_str());
    }
    return true;
}

// Writes the rows of a width x height picture after the bitmap's header, a
// block at a time: rowAt(y, bgr) lays out row y (top row first) as the file's
// blue-green-red bytes, and the file holds the top row last, so each block is
// laid out bottom row first and written at once.  The pad bytes stay zero.
enum class BmpRows { kWritten, kRowFailed, kWriteFailed };

template <typename RowAt>
BmpRows WriteBmpRows(RawFile* bmp, int width, int height, RowAt rowAt)
{
    const int64_t stride = BmpRowStride(width);
    const int blockRows = BmpBlockRows(stride, height);
    std::vector<unsigned char> block(static_cast<size_t>(stride) * static_cast<size_t>(blockRows));
    for (int top = 0; top < height; top += blockRows) {
        const int rows = std::min(blockRows, height - top);
        for (int k = 0; k < rows; ++k) {
            if (!rowAt(top + k, block.data() + static_cast<size_t>(rows - 1 - k) * static_cast<size_t>(stride))) {
                return BmpRows::kRowFailed;
            }
        }
        const int64_t offset = static_cast<int64_t>(kBmpHeaderSize) + (height - top - rows) * stride;
        if (!bmp->WriteAt(offset, block.data(), static_cast<size_t>(stride) * static_cast<size_t>(rows))) {
            return BmpRows::kWriteFailed;
        }
    }
    return BmpRows::kWritten;
}

// The BMP file of a picture decoded ahead, written and failing as the step
// writes and fails.
bool WriteDecodedBmp(const char* jpegPath, const char* bmpPath, DecodedJpeg* ahead, FBitmap* decoded)
{
    ahead->decoded = false;
    FBitmap* raster = ahead->raster.get();
    RawFile bmp;
    if (!StartDecodedBmp(jpegPath, bmpPath, raster->width, raster->height, &bmp)) {
        return false;
    }
    const BmpRows written = WriteBmpRows(&bmp, raster->width, raster->height, [raster](int y, unsigned char* bgr) {
        PixelsToBmpRow(RasterRow(raster, y), bgr, raster->width);
        return true;
    });
    if (written != BmpRows::kWritten || !bmp.Close()) {
        return DecodeFailed(jpegPath, (std::string("cannot write ") + bmpPath).c_str());
    }
    if (decoded != nullptr) {
        MovePicture(raster, decoded);
    }
    return true;
}

// Decodes the stream whose header the decoder has read into the BMP file.
// The decoder fills width x 3 bytes of each row.
bool DecodeIntoBmp(const char* jpegPath, const char* bmpPath, JpegDecoderState* decoder, int width, int height,
                   FBitmap* decoded)
{
    RawFile bmp;
    if (!StartDecodedBmp(jpegPath, bmpPath, width, height, &bmp)) {
        return false;
    }
    FBitmap raster;
    if (decoded != nullptr) {
        AllocateForDecoding(&raster, width, height);
    }
    const BmpRows written = WriteBmpRows(&bmp, width, height, [&](int y, unsigned char* bgr) {
        if (!ReadJpegRow(decoder, bgr)) {
            return false;
        }
        if (raster.pixels != nullptr) {
            BmpRowToPixels(bgr, RasterRow(&raster, y), width);
        }
        return true;
    });
    if (written == BmpRows::kRowFailed) {
        return DecodeFailed(jpegPath, JpegError(decoder));
    }
    if (written == BmpRows::kWriteFailed) {
        return DecodeFailed(jpegPath, (std::string("cannot write ") + bmpPath).c_str());
    }
    if (!FinishJpegDecode(decoder)) {
        return DecodeFailed(jpegPath, JpegError(decoder));
    }
    if (!bmp.Close()) {
        return DecodeFailed(jpegPath, (std::string("cannot write ") + bmpPath).c_str());
    }
    if (decoded != nullptr && raster.pixels != nullptr) {
        MovePicture(&raster, decoded);
    }
    return true;
}

}  // namespace

DecodedJpeg DecodeJpegFile(const char* jpegPath)
{
    FilePtr in(std::fopen(NativePath(jpegPath).c_str(), "rb"));
    std::vector<unsigned char> data;
    if (in == nullptr || !ReadWholeFile(in.get(), kMaxJpegAhead, &data)) {
        return DecodedJpeg();
    }
    return DecodeJpegBytes(std::move(data));
}

bool ConvertJpegToBmp(const char* jpegPath, const char* bmpPath, const JpegToBmpOptions& options)
{
    if (std::strcmp(jpegPath, bmpPath) == 0) {
        return DecodeFailed(jpegPath, "the bitmap would replace the JPEG file itself");
    }
    StreamBuffer inBuffer = MakeStreamBuffer(kJpegFileBuffer);
    FilePtr in(std::fopen(NativePath(jpegPath).c_str(), "rb"));
    if (in == nullptr) {
        return DecodeFailed(jpegPath, "the file cannot be opened");
    }
    UseStreamBuffer(in.get(), &inBuffer);
    DecodedJpeg* ahead = options.ahead;
    if (ahead != nullptr && ahead->decoded && FileHoldsBytes(in.get(), ahead->data)) {
        return WriteDecodedBmp(jpegPath, bmpPath, ahead, options.decoded);
    }
    JpegDecoder decoder = NewJpegDecoder();
    int width = 0;
    int height = 0;
    if (!ReadJpegHeader(decoder.get(), in.get(), &width, &height)) {
        return DecodeFailed(jpegPath, JpegError(decoder.get()));
    }
    // Refused before the decoder allocates anything for the picture, and
    // before the target is touched.
    if (!IsAcceptableImageSize(width, height)) {
        char reason[64];
        std::snprintf(reason, sizeof reason, "its size %dx%d is too large", width, height);
        return DecodeFailed(jpegPath, reason);
    }
    if (!StartJpegDecode(decoder.get(), JpegSampleOrder::kBgr)) {
        return DecodeFailed(jpegPath, JpegError(decoder.get()));
    }
    return DecodeIntoBmp(jpegPath, bmpPath, decoder.get(), width, height, options.decoded);
}
