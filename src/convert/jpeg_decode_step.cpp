// JPEG to BMP: decoded rows go to the BMP file in blocks, in the BMP's own
// blue-green-red order, bottom row first; or rows decoded ahead are written as
// they are while the JPEG file still holds the bytes they came from.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "convert/jpeg_step_failure.h"
#include "convert/jpeg_steps.h"
#include "platform/file_ptr.h"
#include "platform/files.h"
#include "platform/jpeg_codec.h"
#include "platform/raw_file.h"
#include "raster/bmp.h"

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

DecodedJpeg DecodeJpegBytes(std::vector<unsigned char> data, bool withRows)
{
    DecodedJpeg ahead;
    ahead.data = std::move(data);
    JpegDecoder decoder = NewJpegDecoder();
    int width = 0;
    int height = 0;
    if (!ReadJpegHeader(decoder.get(), ahead.data.data(), ahead.data.size(), &width, &height) ||
        !IsAcceptableImageSize(width, height) || !StartJpegDecode(decoder.get(), JpegSampleOrder::kBgr)) {
        return ahead;
    }
    auto raster = std::make_unique<FBitmap>(width, height);
    if (raster->pixels == nullptr) {
        return ahead;
    }
    std::vector<unsigned char> row(static_cast<size_t>(width) * 3);
    for (int y = 0; y < height; ++y) {
        if (!ReadJpegRow(decoder.get(), row.data())) {
            return ahead;
        }
        BmpRowToPixels(row.data(), RasterRow(raster.get(), y), width);
    }
    if (!FinishJpegDecode(decoder.get())) {
        return ahead;
    }
    ahead.raster = std::move(raster);
    ahead.decoded = true;
    if (withRows) {
        LayOutBmpRows(&ahead);
    }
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

// The BMP file of a picture decoded ahead, written and failing as the step
// writes and fails.
bool WriteDecodedBmp(const char* jpegPath, const char* bmpPath, DecodedJpeg* ahead, FBitmap* decoded)
{
    LayOutBmpRows(ahead);
    ahead->decoded = false;
    RawFile bmp;
    if (!StartDecodedBmp(jpegPath, bmpPath, ahead->raster->width, ahead->raster->height, &bmp)) {
        return false;
    }
    if (!bmp.WriteAt(kBmpHeaderSize, ahead->rows.data(), ahead->rows.size()) || !bmp.Close()) {
        return DecodeFailed(jpegPath, (std::string("cannot write ") + bmpPath).c_str());
    }
    if (decoded != nullptr) {
        MovePicture(ahead->raster.get(), decoded);
    }
    return true;
}

// Decodes the stream whose header the decoder has read into the BMP file, a
// block of rows at a time: the decoder gives the top row first, the file holds
// it last, so each block is laid out bottom row first and written at once.
// The decoder fills width x 3 bytes of each row; the pad bytes stay zero.
bool DecodeIntoBmp(const char* jpegPath, const char* bmpPath, JpegDecoderState* decoder, int width, int height,
                   FBitmap* decoded)
{
    RawFile bmp;
    if (!StartDecodedBmp(jpegPath, bmpPath, width, height, &bmp)) {
        return false;
    }
    const std::string writeFailure = std::string("cannot write ") + bmpPath;
    const int64_t stride = BmpRowStride(width);
    const int blockRows = BmpBlockRows(stride, height);
    std::vector<unsigned char> block(static_cast<size_t>(stride) * static_cast<size_t>(blockRows));
    FBitmap raster;
    if (decoded != nullptr) {
        raster.Reset(width, height);
    }
    for (int top = 0; top < height; top += blockRows) {
        const int rows = std::min(blockRows, height - top);
        for (int k = 0; k < rows; ++k) {
            unsigned char* row = block.data() + static_cast<size_t>(rows - 1 - k) * static_cast<size_t>(stride);
            if (!ReadJpegRow(decoder, row)) {
                return DecodeFailed(jpegPath, JpegError(decoder));
            }
            if (raster.pixels != nullptr) {
                BmpRowToPixels(row, RasterRow(&raster, top + k), width);
            }
        }
        const int64_t offset = static_cast<int64_t>(kBmpHeaderSize) + (height - top - rows) * stride;
        if (!bmp.WriteAt(offset, block.data(), static_cast<size_t>(stride) * static_cast<size_t>(rows))) {
            return DecodeFailed(jpegPath, writeFailure.c_str());
        }
    }
    if (!FinishJpegDecode(decoder)) {
        return DecodeFailed(jpegPath, JpegError(decoder));
    }
    if (!bmp.Close()) {
        return DecodeFailed(jpegPath, writeFailure.c_str());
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
    return DecodeJpegBytes(std::move(data), true);
}

DecodedJpeg DecodeJpegData(std::vector<unsigned char> data)
{
    return DecodeJpegBytes(std::move(data), false);
}

void LayOutBmpRows(DecodedJpeg* ahead)
{
    if (!ahead->decoded || !ahead->rows.empty()) {
        return;
    }
    FBitmap* raster = ahead->raster.get();
    const int64_t stride = BmpRowStride(raster->width);
    ahead->rows.assign(static_cast<size_t>(stride) * static_cast<size_t>(raster->height), 0);
    for (int32_t y = 0; y < raster->height; ++y) {
        PixelsToBmpRow(RasterRow(raster, y),
                       ahead->rows.data() + static_cast<size_t>(raster->height - 1 - y) * static_cast<size_t>(stride),
                       raster->width);
    }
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
