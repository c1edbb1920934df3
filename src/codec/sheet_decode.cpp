/*
 * Decodes an image into a local picture and moves it into *sheet, which stays empty on failure.
 */
#include "codec/sheet_decode.h"

#include <utility>

#include "codec/image_decode.h"

bool DecodeSheet(const unsigned char* data, size_t size, Sheet* sheet, std::string* error)
{
    *sheet = Sheet{};
    RgbaPicture picture;
    if (!DecodeImage(std::span<const uint8_t>(data, size), &picture, error)) {
        // sheet->error stays empty here; callers read *error.
        return false;
    }
    sheet->width = picture.width;
    sheet->height = picture.height;
    sheet->rgba = std::move(picture.rgba);
    return true;
}
