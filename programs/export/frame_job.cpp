/*
 * Turns one planned frame into PNG bytes, hashes and, on request, pixels. The sheet is looked up
 * first, the frame is cut from it, and either the cut RGBA or its flattening over black is encoded
 * and hashed. Failures travel as flags in the result, so a caller must test sheetMissing before
 * encoded.
 */
#include "export/frame_job.h"

#include <memory>
#include <utility>

#include "common/content_hash.h"
#include "codec/png_encode.h"
#include "codec/png_rows.h"

namespace {

// The pixels composited over black, as RGB.
std::vector<unsigned char> OverBlack(const std::vector<unsigned char>& rgba, uint32_t width, uint32_t height)
{
    // The size_t factor comes first so that the product is not computed in 32 bits.
    std::vector<unsigned char> rgb(size_t{3} * width * height);
    for (uint32_t y = 0; y < height; ++y) {
        CompositeOverBlack(rgba.data() + size_t{4} * width * y, rgb.data() + size_t{3} * width * y, width);
    }
    return rgb;
}

// RGB over black as RGBA with alpha 255.
std::vector<unsigned char> OpaqueRgba(const std::vector<unsigned char>& rgb)
{
    std::vector<unsigned char> rgba(rgb.size() / 3 * 4);
    for (size_t i = 0, o = 0; i < rgb.size(); i += 3, o += 4) {
        rgba[o] = rgb[i];
        rgba[o + 1] = rgb[i + 1];
        rgba[o + 2] = rgb[i + 2];
        rgba[o + 3] = 255;
    }
    return rgba;
}

}  // namespace

FrameResult MakeFrame(const PlannedFrame& frame, RecordSheets* sheets, FrameMaking making)
{
    FrameResult result;
    std::shared_ptr<const Sheet> sheet;
    // ID 0 means no sheet: the cut then gets a null sheet and the sheet sizes stay 0.
    if (frame.sheetId != 0) {
        sheet = SheetOfRecord(sheets, frame.sheetId);
        if (sheet->rgba.empty()) {
            result.sheetMissing = true;
            result.sheetError = sheet->error;
            return result;
        }
        result.sheetWidth = sheet->width;
        result.sheetHeight = sheet->height;
    }
    const uint32_t width = static_cast<uint32_t>(frame.record.width);
    const uint32_t height = static_cast<uint32_t>(frame.record.height);
    std::vector<unsigned char> rgba = CutFrameRgba(frame.record, sheet.get());
    // The cut is done, so this reference is dropped and encoding does not keep the sheet's pixels
    // alive.
    sheet.reset();
    if (making.opaque) {
        const std::vector<unsigned char> rgb = OverBlack(rgba, width, height);
        result.encoded = EncodePngFrame(rgb.data(), width, height, 3, &result.png);
        // Hashed with four channels although the PNG has three, so the hash covers the same bytes
        // as the kept pixels.
        std::vector<unsigned char> written = OpaqueRgba(rgb);
        result.rgbaHash = ContentHash(written.data(), written.size());
        if (making.keepPixels) {
            result.pixels = std::move(written);
        }
    } else {
        result.encoded = EncodePngFrame(rgba.data(), width, height, 4, &result.png);
        // The hash must come before the move below, which takes the pixels away.
        result.rgbaHash = ContentHash(rgba.data(), rgba.size());
        if (making.keepPixels) {
            result.pixels = std::move(rgba);
        }
    }
    result.pngHash = ContentHash(result.png.data(), result.png.size());
    return result;
}
