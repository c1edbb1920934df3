/*
 * Decodes JPEG or PNG bytes into RGBA pictures, choosing by the first two bytes. A JPEG is decoded
 * here row by row, after its header has been read, its size accepted and the memory obtained. A
 * PNG is passed on whole to DecodePngRgba.
 */
#include "codec/image_decode.h"

#include <new>

#include "codec/jpeg_codec.h"
#include "codec/pixel_limits.h"
#include "codec/png_decode.h"

bool DecodePng(std::span<const uint8_t> bytes, RgbaPicture* out, std::string* error)
{
    return DecodePngRgba(bytes.data(), bytes.size(), out, error);
}

namespace {

// Sets width and height only at the end, while rgba is sized before the rows are read, so a
// failure can leave a half-filled picture; DecodeJpeg clears it.
bool DecodeJpegRows(std::span<const uint8_t> bytes, RgbaPicture* sheet, std::string* error)
{
    const unsigned char* data = bytes.data();
    const size_t size = bytes.size();
    JpegDecoder decoder = NewJpegDecoder();
    int width = 0;
    int height = 0;
    if (!decoder || !ReadJpegHeader(decoder.get(), data, size, &width, &height)) {
        *error = decoder ? JpegError(decoder.get()) : "cannot start the JPEG decoder";
        return false;
    }
    // The size comes from the file's header, so it is judged before it decides how much memory to
    // ask for.
    if (width <= 0 || height <= 0 || !IsAcceptableImageSize(width, height)) {
        *error = "JPEG picture too large";
        return false;
    }
    const size_t rowBytes = size_t{4} * static_cast<size_t>(width);
    try {
        sheet->rgba.resize(rowBytes * static_cast<size_t>(height));
    } catch (const std::bad_alloc&) {
        *error = "picture too large to hold in memory";
        return false;
    }
    if (!StartJpegDecode(decoder.get(), JpegSampleOrder::kRgb)) {
        *error = JpegError(decoder.get());
        return false;
    }
    // One row in 3-byte pixels, widened below to 4: for a width of 100, 300 bytes in and 400 out,
    // with alpha 255 because the decoded rows carry none.
    std::vector<unsigned char> rgb(size_t{3} * static_cast<size_t>(width));
    for (int y = 0; y < height; ++y) {
        if (!ReadJpegRow(decoder.get(), rgb.data())) {
            *error = JpegError(decoder.get());
            return false;
        }
        unsigned char* row = sheet->rgba.data() + static_cast<size_t>(y) * rowBytes;
        for (int x = 0; x < width; ++x) {
            row[4 * x] = rgb[3 * x];
            row[4 * x + 1] = rgb[3 * x + 1];
            row[4 * x + 2] = rgb[3 * x + 2];
            row[4 * x + 3] = 255;
        }
    }
    FinishJpegDecode(decoder.get());
    sheet->width = static_cast<uint32_t>(width);
    sheet->height = static_cast<uint32_t>(height);
    return true;
}

}  // namespace

bool DecodeJpeg(std::span<const uint8_t> bytes, RgbaPicture* out, std::string* error)
{
    *out = RgbaPicture{};
    if (!DecodeJpegRows(bytes, out, error)) {
        *out = RgbaPicture{};
        return false;
    }
    return true;
}

bool DecodeImage(std::span<const uint8_t> bytes, RgbaPicture* out, std::string* error)
{
    // A JPEG starts with FF D8. Testing the size first keeps the two reads in bounds; shorter
    // input goes to the PNG decoder.
    if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xD8) {
        return DecodeJpeg(bytes, out, error);
    }
    return DecodePng(bytes, out, error);
}
