// The two file-to-file JPEG steps.  Both stream in one pass: BMP rows go to
// the encoder and decoded rows go to the BMP file in blocks, in the
// BMP's own blue-green-red order, with no FBitmap in between.
#include "convert/jpeg_steps.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <future>
#include <memory>
#include <vector>

#include "platform/file_ptr.h"
#include "platform/files.h"
#include "platform/jpeg_codec.h"
#include "platform/raw_file.h"
#include "raster/bitmap.h"
#include "raster/bmp.h"

namespace {

// JPEG files go through stdio buffers of this size: few system calls for
// libjpeg's small reads and writes.
constexpr size_t kJpegFileBuffer = 256 * 1024;

// Pictures of fewer pixels than this are encoded on the calling thread even
// when workers are there.
constexpr int64_t kWorkerMinPixels = int64_t{1} << 16;

bool EncodeFailed(const char* bmpPath, const char* reason)
{
    std::fprintf(stderr, "JPEG encoding of %s failed: %s\n", bmpPath, reason);
    return false;
}

bool DecodeFailed(const char* jpegPath, const char* reason)
{
    std::fprintf(stderr, "JPEG decoding of %s failed: %s\n", jpegPath, reason);
    return false;
}

// Why a step's output file could not be created.
std::string CreateFailure(const std::string& name, const std::string& nativePath)
{
    if (IsProtectedFile(nativePath.c_str())) {
        return name + " is the container file";
    }
    return "cannot create " + name;
}

// Writes out and closes the JPEG file written from the BMP file.  A file
// that could not be written completely is removed (FinishOutputFile).
bool FinishJpegFile(const char* bmpPath, std::string name, OutputFile out, std::string* jpegPath)
{
    if (!FinishOutputFile(std::move(out))) {
        const std::string reason = "cannot write " + name;
        return EncodeFailed(bmpPath, reason.c_str());
    }
    if (jpegPath != nullptr) {
        *jpegPath = std::move(name);
    }
    return true;
}

}  // namespace

std::string JpegName(const char* path)
{
    std::string name(path, PathExtensionOffset(path));
    name += ".jpg";
    return name;
}

bool ConvertBmpToJpeg(const char* bmpPath, std::string* jpegPath, const PreparedJpeg* prepared)
{
    return ConvertBmpToJpeg(bmpPath, jpegPath, prepared, nullptr);
}

bool ConvertBmpToJpeg(const char* bmpPath, std::string* jpegPath, const PreparedJpeg* prepared,
                      bool* wrotePrepared)
{
    // The bitmap is the one its step has just written; when it is the
    // container, that step could not write it.
    const std::string bmpNative = NativePath(bmpPath);
    if (IsProtectedFile(bmpNative.c_str())) {
        return EncodeFailed(bmpPath, (std::string(bmpPath) + " is the container file").c_str());
    }
    RawFile bmp;
    if (!bmp.OpenForReading(bmpNative.c_str())) {
        return EncodeFailed(bmpPath, "the file cannot be opened");
    }
    // The picture is taken as FBitmap::LoadBmp reads it: fields a short file
    // lacks are zero, and so are the pixels it does not supply.
    unsigned char headerBytes[kBmpHeaderSize] = {};
    bmp.Read(headerBytes, sizeof headerBytes);
    const BmpHeader header = ParseBmpHeader(headerBytes);
    if (header.bitsPerPixel != 24) {
        return EncodeFailed(bmpPath, "it is not a 24-bit bitmap");
    }
    if (header.width <= 0 || header.height <= 0 || !IsAcceptableImageSize(header.width, header.height)) {
        char reason[64];
        std::snprintf(reason, sizeof reason, "its size %dx%d cannot be encoded", header.width, header.height);
        return EncodeFailed(bmpPath, reason);
    }

    std::string name = JpegName(bmpPath);
    if (name == bmpPath) {
        return EncodeFailed(bmpPath, "the JPEG file would replace the bitmap itself");
    }
    // Dropped on any failure below, the JPEG file is removed: a file that
    // could not be written completely never stays under its name.
    const std::string jpegNative = NativePath(name.c_str());
    StreamBuffer outBuffer = MakeStreamBuffer(kJpegFileBuffer);
    OutputFile out = CreateOutputFile(jpegNative.c_str());
    if (out == nullptr) {
        return EncodeFailed(bmpPath, CreateFailure(name, jpegNative).c_str());
    }
    UseStreamBuffer(out.get(), &outBuffer);
    const int64_t stride = BmpRowStride(header.width);

    // Data encoded ahead serves when the file holds that picture whole, as
    // the writer lays it out: its rows right after the header, none cut short.
    unsigned char lastByte = 0;
    if (prepared != nullptr && prepared->encoded && prepared->width == header.width &&
        prepared->height == header.height && header.dataOffset == kBmpHeaderSize &&
        bmp.ReadAt(int64_t{kBmpHeaderSize} + stride * header.height - 1, &lastByte, 1) == 1) {
        std::fwrite(prepared->data.data(), 1, prepared->data.size(), out.get());
        if (!FinishJpegFile(bmpPath, std::move(name), std::move(out), jpegPath)) {
            return false;
        }
        if (wrotePrepared != nullptr) {
            *wrotePrepared = true;
        }
        return true;
    }

    JpegEncoder encoder = NewJpegEncoder();
    if (!StartJpegEncode(encoder.get(), out.get(), header.width, header.height, JpegSampleOrder::kBgr)) {
        return EncodeFailed(bmpPath, JpegError(encoder.get()));
    }
    // The file holds the bottom row first; the encoder takes the top row
    // first.  Each block of rows is read at once from its place in the file
    // and given to the encoder from its last row back.
    const int blockRows = BmpBlockRows(stride, header.height);
    std::vector<unsigned char> block(static_cast<size_t>(stride) * static_cast<size_t>(blockRows));
    for (int32_t top = 0; top < header.height; top += blockRows) {
        const int32_t rows = std::min(blockRows, header.height - top);
        const size_t blockSize = static_cast<size_t>(stride) * static_cast<size_t>(rows);
        const int64_t offset = int64_t{header.dataOffset} + (header.height - top - rows) * stride;
        const size_t got = bmp.ReadAt(offset, block.data(), blockSize);
        if (got < blockSize) {
            std::memset(block.data() + got, 0, blockSize - got);
        }
        for (int32_t k = 0; k < rows; ++k) {
            const unsigned char* row =
                block.data() + static_cast<size_t>(rows - 1 - k) * static_cast<size_t>(stride);
            if (!WriteJpegRow(encoder.get(), row)) {
                return EncodeFailed(bmpPath, JpegError(encoder.get()));
            }
        }
    }
    if (!FinishJpegEncode(encoder.get())) {
        return EncodeFailed(bmpPath, JpegError(encoder.get()));
    }
    return FinishJpegFile(bmpPath, std::move(name), std::move(out), jpegPath);
}

bool ConvertBmpToJpeg(const char* bmpPath, std::string* jpegPath)
{
    return ConvertBmpToJpeg(bmpPath, jpegPath, nullptr);
}

PreparedJpeg EncodeJpeg(const FBitmap& image)
{
    PreparedJpeg prepared;
    if (image.pixels == nullptr || image.width <= 0 || image.height <= 0) {
        return prepared;
    }
    JpegEncoder encoder = NewJpegEncoder();
    if (!StartJpegEncode(encoder.get(), &prepared.data, image.width, image.height, JpegSampleOrder::kBgrx)) {
        return prepared;
    }
    // FPixel is blue, green, red and alpha: the encoder skips the alpha.
    for (int32_t y = 0; y < image.height; ++y) {
        const FPixel* row = image.pixels.get() + static_cast<size_t>(y) * static_cast<size_t>(image.width);
        if (!WriteJpegRow(encoder.get(), reinterpret_cast<const unsigned char*>(row))) {
            return prepared;
        }
    }
    prepared.encoded = FinishJpegEncode(encoder.get());
    prepared.width = image.width;
    prepared.height = image.height;
    return prepared;
}

PreparedJpeg EncodeJpegRgbRows(const unsigned char* rgb, int32_t width, int32_t height)
{
    PreparedJpeg prepared;
    if (rgb == nullptr || width <= 0 || height <= 0) {
        return prepared;
    }
    JpegEncoder encoder = NewJpegEncoder();
    if (!StartJpegEncode(encoder.get(), &prepared.data, width, height, JpegSampleOrder::kRgb)) {
        return prepared;
    }
    for (int32_t y = 0; y < height; ++y) {
        if (!WriteJpegRow(encoder.get(), rgb + static_cast<size_t>(y) * static_cast<size_t>(width) * 3)) {
            return prepared;
        }
    }
    prepared.encoded = FinishJpegEncode(encoder.get());
    prepared.width = width;
    prepared.height = height;
    return prepared;
}

bool SaveBmpAndConvertToJpeg(const FBitmap& image, const char* bmpPath, std::string* jpegPath,
                             WorkerPool* workers)
{
    // A small picture is encoded here: handing it to a worker costs more
    // than its encoding saves.
    if (workers == nullptr || workers->threads.empty() ||
        int64_t{image.width} * image.height < kWorkerMinPixels) {
        image.Save(bmpPath);
        return ConvertBmpToJpeg(bmpPath, jpegPath, nullptr);
    }
    WorkerJob<PreparedJpeg> encoding = RunOnWorker(workers, [&image] { return EncodeJpeg(image); });
    const bool saved = image.Save(bmpPath);
    const PreparedJpeg prepared = TakeJobResult(&encoding);
    // A bitmap that was not written may be an older file of that name.
    return ConvertBmpToJpeg(bmpPath, jpegPath, saved ? &prepared : nullptr);
}

bool SaveBmpAndConvertToJpeg(const FBitmap& image, const char* bmpPath, std::string* jpegPath,
                             const PreparedJpeg& prepared)
{
    const bool saved = image.Save(bmpPath);
    // A bitmap that was not written may be an older file of that name.
    return ConvertBmpToJpeg(bmpPath, jpegPath, saved ? &prepared : nullptr);
}

bool ConvertJpegToBmp(const char* jpegPath, const char* bmpPath)
{
    return ConvertJpegToBmp(jpegPath, bmpPath, nullptr);
}

bool ConvertJpegToBmp(const char* jpegPath, const char* bmpPath, FBitmap* decoded)
{
    return ConvertJpegToBmp(jpegPath, bmpPath, decoded, nullptr);
}

namespace {

// Decodes the picture whose header the decoder has read into ahead->raster
// and, when asked, the BMP file's rows (the bottom row first, zero pad
// bytes) into ahead->rows.  False on any failure.
bool DecodePicture(JpegDecoderState* decoder, int width, int height, bool withRows, DecodedJpeg* ahead)
{
    if (!IsAcceptableImageSize(width, height) || !StartJpegDecode(decoder, JpegSampleOrder::kBgr)) {
        return false;
    }
    auto raster = std::make_unique<FBitmap>(width, height);
    if (raster->pixels == nullptr) {
        return false;
    }
    const int64_t stride = BmpRowStride(width);
    std::vector<unsigned char> line;
    if (withRows) {
        ahead->rows.assign(static_cast<size_t>(stride) * static_cast<size_t>(height), 0);
    } else {
        line.resize(static_cast<size_t>(stride));
    }
    for (int y = 0; y < height; ++y) {
        unsigned char* row = withRows ? ahead->rows.data() +
                                            static_cast<size_t>(height - 1 - y) * static_cast<size_t>(stride)
                                      : line.data();
        if (!ReadJpegRow(decoder, row)) {
            return false;
        }
        FPixel* out = raster->pixels.get() + static_cast<size_t>(y) * static_cast<size_t>(width);
        const unsigned char* sample = row;
        for (int x = 0; x < width; ++x, sample += 3) {
            out[x].blue = sample[0];
            out[x].green = sample[1];
            out[x].red = sample[2];
        }
    }
    if (!FinishJpegDecode(decoder)) {
        return false;
    }
    ahead->raster = std::move(raster);
    return true;
}

}  // namespace

namespace {

// Larger JPEG files are not decoded ahead.
constexpr int64_t kMaxJpegAhead = int64_t{64} << 20;

// The whole content of an open file, read from its start, when it is no
// larger than kMaxJpegAhead; false otherwise.
bool ReadWholeFile(FILE* file, std::vector<unsigned char>* bytes)
{
    if (SeekFile(file, 0, SEEK_END) != 0) {
        return false;
    }
    const int64_t size = TellFile(file);
    if (size < 0 || size > kMaxJpegAhead || SeekFile(file, 0, SEEK_SET) != 0) {
        return false;
    }
    bytes->resize(static_cast<size_t>(size));
    return std::fread(bytes->data(), 1, bytes->size(), file) == bytes->size() && std::fgetc(file) == EOF;
}

DecodedJpeg DecodeJpegBytes(std::vector<unsigned char> data, bool withRows)
{
    DecodedJpeg ahead;
    ahead.data = std::move(data);
    JpegDecoder decoder = NewJpegDecoder();
    int width = 0;
    int height = 0;
    if (!ReadJpegHeader(decoder.get(), ahead.data.data(), ahead.data.size(), &width, &height) ||
        !DecodePicture(decoder.get(), width, height, withRows, &ahead)) {
        ahead.raster.reset();
        ahead.rows.clear();
        return ahead;
    }
    ahead.decoded = true;
    return ahead;
}

}  // namespace

DecodedJpeg DecodeJpegAhead(const char* jpegPath)
{
    FilePtr in(std::fopen(NativePath(jpegPath).c_str(), "rb"));
    std::vector<unsigned char> data;
    if (in == nullptr || !ReadWholeFile(in.get(), &data)) {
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
    const FBitmap& raster = *ahead->raster;
    const int64_t stride = BmpRowStride(raster.width);
    ahead->rows.assign(static_cast<size_t>(stride) * static_cast<size_t>(raster.height), 0);
    for (int32_t y = 0; y < raster.height; ++y) {
        const FPixel* in = raster.pixels.get() + static_cast<size_t>(y) * static_cast<size_t>(raster.width);
        unsigned char* out =
            ahead->rows.data() + static_cast<size_t>(raster.height - 1 - y) * static_cast<size_t>(stride);
        for (int32_t x = 0; x < raster.width; ++x, out += 3) {
            out[0] = in[x].blue;
            out[1] = in[x].green;
            out[2] = in[x].red;
        }
    }
}

namespace {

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

// The BMP file of a picture decoded ahead, written and failing as
// ConvertJpegToBmp writes and fails.
bool WriteDecodedBmp(const char* jpegPath, const char* bmpPath, DecodedJpeg* ahead, FBitmap* decoded)
{
    RawFile bmp;
    if (!StartDecodedBmp(jpegPath, bmpPath, ahead->raster->width, ahead->raster->height, &bmp)) {
        return false;
    }
    if (!bmp.WriteAt(kBmpHeaderSize, ahead->rows.data(), ahead->rows.size()) || !bmp.Close()) {
        return DecodeFailed(jpegPath, (std::string("cannot write ") + bmpPath).c_str());
    }
    if (decoded != nullptr) {
        decoded->pixels = std::move(ahead->raster->pixels);
        decoded->width = ahead->raster->width;
        decoded->height = ahead->raster->height;
    }
    return true;
}

}  // namespace

bool ConvertJpegToBmp(const char* jpegPath, const char* bmpPath, FBitmap* decoded, DecodedJpeg* ahead)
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
    // The rows decoded ahead serve when the file still holds the bytes
    // they were decoded from; otherwise the file is decoded from its start.
    if (ahead != nullptr && ahead->decoded && SeekFile(in.get(), 0, SEEK_END) == 0) {
        bool same = false;
        if (TellFile(in.get()) == static_cast<int64_t>(ahead->data.size()) &&
            SeekFile(in.get(), 0, SEEK_SET) == 0) {
            std::vector<unsigned char> bytes(ahead->data.size());
            same = std::fread(bytes.data(), 1, bytes.size(), in.get()) == bytes.size() && bytes == ahead->data;
        }
        if (same) {
            LayOutBmpRows(ahead);
            ahead->decoded = false;
            return WriteDecodedBmp(jpegPath, bmpPath, ahead, decoded);
        }
        if (SeekFile(in.get(), 0, SEEK_SET) != 0) {
            return DecodeFailed(jpegPath, "the file cannot be read");
        }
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

    // Dropped on any failure below, the bitmap is removed (RawFile).
    RawFile bmp;
    if (!StartDecodedBmp(jpegPath, bmpPath, width, height, &bmp)) {
        return false;
    }
    const std::string writeFailure = std::string("cannot write ") + bmpPath;
    // The decoder gives the top row first; the file holds it last.  Each
    // block of rows is laid out bottom row first, as in the file, and
    // written at once.  The decoder fills width x 3 bytes of each row; the
    // pad bytes stay zero.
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
            unsigned char* row =
                block.data() + static_cast<size_t>(rows - 1 - k) * static_cast<size_t>(stride);
            if (!ReadJpegRow(decoder.get(), row)) {
                return DecodeFailed(jpegPath, JpegError(decoder.get()));
            }
        }
        const int64_t offset = static_cast<int64_t>(kBmpHeaderSize) + (height - top - rows) * stride;
        if (!bmp.WriteAt(offset, block.data(), static_cast<size_t>(stride) * static_cast<size_t>(rows))) {
            return DecodeFailed(jpegPath, writeFailure.c_str());
        }
        if (raster.pixels != nullptr) {
            for (int k = 0; k < rows; ++k) {
                FPixel* out = raster.pixels.get() + static_cast<size_t>(top + k) * static_cast<size_t>(width);
                const unsigned char* in =
                    block.data() + static_cast<size_t>(rows - 1 - k) * static_cast<size_t>(stride);
                for (int x = 0; x < width; ++x, in += 3) {
                    out[x].blue = in[0];
                    out[x].green = in[1];
                    out[x].red = in[2];
                }
            }
        }
    }
    if (!FinishJpegDecode(decoder.get())) {
        return DecodeFailed(jpegPath, JpegError(decoder.get()));
    }
    if (!bmp.Close()) {
        return DecodeFailed(jpegPath, writeFailure.c_str());
    }
    if (decoded != nullptr && raster.pixels != nullptr) {
        decoded->pixels = std::move(raster.pixels);
        decoded->width = width;
        decoded->height = height;
    }
    return true;
}
