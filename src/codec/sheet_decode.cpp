#include "codec/sheet_decode.h"

#include <new>
#include <utility>

#include "codec/jpeg_codec.h"
#include "codec/png_decode.h"

namespace {

bool DecodeJpegSheet(const unsigned char* data, size_t size, Sheet* sheet, std::string* error)
{
    JpegDecoder decoder = NewJpegDecoder();
    int width = 0;
    int height = 0;
    if (!decoder || !ReadJpegHeader(decoder.get(), data, size, &width, &height)) {
        *error = decoder ? JpegError(decoder.get()) : "cannot start the JPEG decoder";
        return false;
    }
    if (width <= 0 || height <= 0 || static_cast<uint64_t>(width) > kPngMaxSide ||
        static_cast<uint64_t>(height) > kPngMaxSide ||
        static_cast<uint64_t>(width) * static_cast<uint64_t>(height) > kPngMaxPixels) {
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

bool DecodeSheet(const unsigned char* data, size_t size, Sheet* sheet, std::string* error)
{
    *sheet = Sheet{};
    bool decoded = false;
    if (size >= 2 && data[0] == 0xFF && data[1] == 0xD8) {
        decoded = DecodeJpegSheet(data, size, sheet, error);
    } else {
        PngPicture picture;
        decoded = DecodePngRgba(data, size, &picture, error);
        if (decoded) {
            sheet->width = picture.width;
            sheet->height = picture.height;
            sheet->rgba = std::move(picture.rgba);
        }
    }
    if (!decoded) {
        *sheet = Sheet{};
    }
    return decoded;
}
