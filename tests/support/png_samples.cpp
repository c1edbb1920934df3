/*
 * Makes PNG test pictures whose right decoding is known beforehand, and PNG files that are broken
 * on purpose. MakePicture fills a picture with repeatable noise, one number per sample; from it
 * EncodePng packs the file and ExpectedRgba works out the pixels, without either using the other's
 * result, so that a decoder can be checked against both. The chunk functions below build or take
 * apart files at the byte level, where a length or a checksum has to be controlled, and BrokenPngs
 * combines both ways.
 */
#include "support/png_samples.h"

#include <zlib.h>

#include <cmath>

#include "writer/png_writer.h"

namespace {

// Scrambles a position into a number that is the same in each run. The salt keeps apart uses with
// the same position, such as 7 for palette colours and 1 for samples. Overflow wraps, as the
// arithmetic is unsigned.
uint32_t Mix(uint32_t x, uint32_t y, uint32_t c, uint32_t salt)
{
    uint32_t h = x * 0x9e3779b1u ^ y * 0x85ebca77u ^ c * 0xc2b2ae3du ^ salt * 0x27d4eb2fu;
    h ^= h >> 15;
    h *= 0x2c1b3c6du;
    h ^= h >> 12;
    return h;
}

// Grey and palette pictures fall to the default, one sample per pixel.
int ChannelCount(int colorType)
{
    switch (colorType) {
    case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
    case PNG_COLOR_TYPE_RGB: return 3;
    case PNG_COLOR_TYPE_RGB_ALPHA: return 4;
    default: return 1;
    }
}

// The stored rows: samples packed to the bit depth, the leftmost in the high
// bits; 16-bit samples most significant byte first.
std::vector<Bytes> PackRows(const SourcePicture& picture)
{
    const PngCase& shape = picture.shape;
    std::vector<Bytes> rows(shape.height);
    const size_t perRow = static_cast<size_t>(shape.width) * static_cast<size_t>(picture.channels);
    for (uint32_t y = 0; y < shape.height; ++y) {
        Bytes& row = rows[y];
        // Rounded up to whole bytes: 5 samples of 2 bits take 10 bits, so 2 bytes. The zeros
        // matter, since samples below 16 bits are ORed in.
        row.assign((perRow * static_cast<size_t>(shape.bitDepth) + 7) / 8, 0);
        for (size_t i = 0; i < perRow; ++i) {
            const uint16_t value = picture.samples[y * perRow + i];
            if (shape.bitDepth == 16) {
                row[2 * i] = static_cast<unsigned char>(value >> 8);
                row[2 * i + 1] = static_cast<unsigned char>(value & 0xff);
            } else {
                const size_t bit = i * static_cast<size_t>(shape.bitDepth);
                // With 2 bits, sample 5 starts at bit 10: byte 1, shifted left by 8 - 2 - 2 = 4,
                // just below sample 4. With 8 bits the shift is 0.
                row[bit / 8] |= static_cast<unsigned char>(value << (8 - shape.bitDepth - bit % 8));
            }
        }
    }
    return rows;
}

// The transparent colour as tRNS stores it: a grey sample, or red, green and
// blue, each 16 bits, most significant byte first; palette alphas for a
// palette picture.
Bytes TransparencyChunk(const SourcePicture& picture)
{
    if (picture.shape.colorType == PNG_COLOR_TYPE_PALETTE) {
        return Bytes(picture.paletteAlpha.begin(), picture.paletteAlpha.end());
    }
    const png_color_16& colour = picture.transparentColor;
    std::vector<png_uint_16> samples = {colour.red, colour.green, colour.blue};
    if (picture.shape.colorType == PNG_COLOR_TYPE_GRAY) {
        samples = {colour.gray};
    }
    Bytes trns;
    for (png_uint_16 sample : samples) {
        trns.push_back(static_cast<unsigned char>(sample >> 8));
        trns.push_back(static_cast<unsigned char>(sample & 0xff));
    }
    return trns;
}

}  // namespace

// GoogleTest calls this to print a test parameter, which then shows as its name instead of raw
// bytes.
void PrintTo(const PngCase& shape, std::ostream* out)
{
    *out << shape.name;
}

// The palette comes first because its size limits the samples, and the transparent colour before
// the pixels that repeat it. Samples are stored unpacked, row by row, with the channels of a pixel
// side by side.
SourcePicture MakePicture(const PngCase& shape)
{
    SourcePicture picture;
    picture.shape = shape;
    picture.channels = ChannelCount(shape.colorType);
    // The largest sample of the depth, also used as a bit mask: 15 for 4 bits, 65535 for 16.
    const uint32_t maxSample = (1u << shape.bitDepth) - 1;
    uint32_t indexCount = maxSample + 1;
    if (shape.colorType == PNG_COLOR_TYPE_PALETTE) {
        // 200 entries are fewer than an 8-bit index can reach, so samples have to be kept below
        // indexCount, not just within 8 bits.
        indexCount = shape.bitDepth == 8 ? 200 : (1u << shape.bitDepth);
        for (uint32_t i = 0; i < indexCount; ++i) {
            picture.palette.push_back({static_cast<png_byte>(Mix(i, 0, 0, 7)), static_cast<png_byte>(Mix(i, 0, 1, 7)),
                                       static_cast<png_byte>(Mix(i, 0, 2, 7))});
        }
        if (shape.transparency) {
            // Fewer alphas than entries: the entries beyond them are opaque.
            for (uint32_t i = 0; i < indexCount / 2 + 1; ++i) {
                // The first entry is wholly transparent and the second opaque. 16 entries get 9
                // alphas, which leaves 7 without one; 2 entries get 2.
                picture.paletteAlpha.push_back(
                    static_cast<png_byte>(i == 0 ? 0 : i == 1 ? 255 : Mix(i, 0, 3, 7)));
            }
        }
    }
    picture.transparentColor.gray = static_cast<png_uint_16>(Mix(1, 2, 3, 4) & maxSample);
    picture.transparentColor.red = static_cast<png_uint_16>(Mix(5, 6, 7, 8) & maxSample);
    picture.transparentColor.green = static_cast<png_uint_16>(Mix(9, 10, 11, 12) & maxSample);
    picture.transparentColor.blue = static_cast<png_uint_16>(Mix(13, 14, 15, 16) & maxSample);

    for (uint32_t y = 0; y < shape.height; ++y) {
        for (uint32_t x = 0; x < shape.width; ++x) {
            // Every third pixel of a tRNS picture has the transparent colour.
            const bool transparent = shape.transparency && (x + y) % 3 == 0;
            for (int c = 0; c < picture.channels; ++c) {
                uint32_t value = Mix(x, y, static_cast<uint32_t>(c), 1);
                if (shape.colorType == PNG_COLOR_TYPE_PALETTE) {
                    // A remainder, not a mask, because 200 is no power of two.
                    value %= indexCount;
                } else if (transparent && shape.colorType == PNG_COLOR_TYPE_GRAY) {
                    value = picture.transparentColor.gray;
                } else if (transparent && shape.colorType == PNG_COLOR_TYPE_RGB) {
                    value = c == 0 ? picture.transparentColor.red
                            : c == 1 ? picture.transparentColor.green : picture.transparentColor.blue;
                } else {
                    // By chance such a sample can equal the transparent one, above all at low
                    // depths. ExpectedRgba compares samples, not positions, so it still agrees.
                    value &= maxSample;
                }
                picture.samples.push_back(static_cast<uint16_t>(value));
            }
        }
    }
    return picture;
}

// The rows are handed over in plain top-to-bottom order for interlaced pictures too; the layout
// just carries the flag. `filters` goes on to PngFromLayout unchanged.
Bytes EncodePng(const SourcePicture& picture, int filters)
{
    const PngCase& shape = picture.shape;
    PngLayout layout;
    layout.width = static_cast<int>(shape.width);
    layout.height = static_cast<int>(shape.height);
    layout.colourType = shape.colorType;
    layout.bitDepth = shape.bitDepth;
    layout.interlaced = shape.interlaced;
    for (const png_color& entry : picture.palette) {
        layout.palette.insert(layout.palette.end(), {entry.red, entry.green, entry.blue});
    }
    if (shape.transparency) {
        layout.trns = TransparencyChunk(picture);
    }
    for (const Bytes& row : PackRows(picture)) {
        layout.rows.insert(layout.rows.end(), row.begin(), row.end());
    }
    return PngFromLayout(layout, filters);
}

// Works from the unpacked samples of the picture, so a mistake in packing or encoding shows as a
// difference from the decoded file.
Bytes ExpectedRgba(const SourcePicture& picture)
{
    const PngCase& shape = picture.shape;
    Bytes rgba;
    const double maxSample = static_cast<double>((1u << shape.bitDepth) - 1);
    // Scales to 0..255 and rounds to the nearest: a 4-bit 7 gives 7 * 255 / 15 = 119, a 16-bit
    // 1000 gives 3.89, so 4, where dropping the low byte would give 3.
    auto to8 = [&](uint32_t value) { return static_cast<unsigned char>(std::lround(value * 255.0 / maxSample)); };
    for (size_t pixel = 0; pixel < static_cast<size_t>(shape.width) * shape.height; ++pixel) {
        const uint16_t* s = &picture.samples[pixel * static_cast<size_t>(picture.channels)];
        unsigned char rgb[3] = {0, 0, 0};
        unsigned char alpha = 255;
        switch (shape.colorType) {
        case PNG_COLOR_TYPE_PALETTE: {
            const png_color& entry = picture.palette[s[0]];
            rgb[0] = entry.red;
            rgb[1] = entry.green;
            rgb[2] = entry.blue;
            // Entries past the end of the alphas keep the 255 set above.
            if (s[0] < picture.paletteAlpha.size()) {
                alpha = picture.paletteAlpha[s[0]];
            }
            break;
        }
        case PNG_COLOR_TYPE_GRAY:
        case PNG_COLOR_TYPE_GRAY_ALPHA:
            rgb[0] = rgb[1] = rgb[2] = to8(s[0]);
            // The stored sample is compared, not the scaled one: two 16-bit greys may share an
            // 8-bit value while just one of them is transparent.
            if (shape.colorType == PNG_COLOR_TYPE_GRAY_ALPHA) {
                alpha = to8(s[1]);
            } else if (shape.transparency && s[0] == picture.transparentColor.gray) {
                alpha = 0;
            }
            break;
        default:
            for (int c = 0; c < 3; ++c) {
                rgb[c] = to8(s[c]);
            }
            // Without an alpha channel, a pixel is transparent when all three stored samples
            // match; one that differs leaves it opaque.
            if (shape.colorType == PNG_COLOR_TYPE_RGB_ALPHA) {
                alpha = to8(s[3]);
            } else if (shape.transparency && s[0] == picture.transparentColor.red &&
                       s[1] == picture.transparentColor.green && s[2] == picture.transparentColor.blue) {
                alpha = 0;
            }
            break;
        }
        rgba.insert(rgba.end(), {rgb[0], rgb[1], rgb[2], alpha});
    }
    return rgba;
}

// Writes a chunk whose length field may differ from the data really added, for files that state a
// wrong length. `type` must have at least four characters.
void AppendChunk(Bytes* png, const char* type, const Bytes& data, uint32_t declaredLength)
{
    for (int shift = 24; shift >= 0; shift -= 8) {
        png->push_back(static_cast<unsigned char>(declaredLength >> shift));
    }
    const size_t typeAt = png->size();
    png->insert(png->end(), type, type + 4);
    png->insert(png->end(), data.begin(), data.end());
    // The checksum covers the type and the data but not the length field, as PNG lays down, so it
    // holds even when the declared length is wrong.
    const uint32_t crc = static_cast<uint32_t>(crc32(0, png->data() + typeAt, static_cast<uInt>(4 + data.size())));
    for (int shift = 24; shift >= 0; shift -= 8) {
        png->push_back(static_cast<unsigned char>(crc >> shift));
    }
}

void AppendChunk(Bytes* png, const char* type, const Bytes& data)
{
    AppendChunk(png, type, data, static_cast<uint32_t>(data.size()));
}

// Gives the signature and an IHDR without pixel data, so a huge picture can be declared in a few
// bytes. The caller appends the remaining chunks.
Bytes PngHead(uint32_t width, uint32_t height)
{
    Bytes png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    Bytes ihdr;
    for (uint32_t value : {width, height}) {
        for (int shift = 24; shift >= 0; shift -= 8) {
            ihdr.push_back(static_cast<unsigned char>(value >> shift));
        }
    }
    // 8 bits per sample, grey, then compression, filter and interlace methods 0.
    ihdr.insert(ihdr.end(), {8, PNG_COLOR_TYPE_GRAY, 0, 0, 0});
    AppendChunk(&png, "IHDR", ihdr);
    return png;
}

// Joins the data of the IDAT chunks into one stream and gathers the other chunks in the head,
// including those that followed the image data. IEND is left out, so a caller putting a file
// together again has to add it. The input must be a complete PNG file, as the lengths in it are
// used as they stand.
PngParts SplitImageData(const Bytes& png)
{
    PngParts parts;
    parts.head.assign(png.begin(), png.begin() + 8);
    // A chunk takes 12 bytes besides its data: length, type and checksum. IHDR at 8 with 13 bytes
    // of data puts the next chunk at 8 + 12 + 13 = 33.
    for (size_t at = 8; at + 12 <= png.size();) {
        const uint32_t length = (uint32_t{png[at]} << 24) | (uint32_t{png[at + 1]} << 16) |
                                (uint32_t{png[at + 2]} << 8) | png[at + 3];
        const std::string type(png.begin() + at + 4, png.begin() + at + 8);
        const Bytes data(png.begin() + at + 8, png.begin() + at + 8 + length);
        if (type == "IDAT") {
            parts.imageData.insert(parts.imageData.end(), data.begin(), data.end());
        } else if (type != "IEND") {
            // The checksum is computed anew, not copied from the input.
            AppendChunk(&parts.head, type.c_str(), data);
        }
        at += 12 + length;
    }
    return parts;
}

std::vector<BrokenPng> BrokenPngs()
{
    // 64 x 64 RGB pixels are 12288 bytes of noise, which hardly shrink, so the middle of the file
    // falls well inside the image data. The cuts and the damage below rely on that.
    const Bytes sheet = EncodePng(MakePicture({"", kRgb, 8, false, false, 64, 64}));
    const Bytes palette = EncodePng(MakePicture({"", kPalette, 4, false, false, 64, 64}));
    std::vector<BrokenPng> cases;
    cases.push_back({"empty_file", {}, "file ends early"});
    cases.push_back(
        {"not_a_png", Bytes{'P', '6', '\n', '1', ' ', '1', '\n', '2', '5', '5', '\n', 1, 2, 3}, "Not a PNG file"});
    cases.push_back({"ends_inside_image_data", Bytes(sheet.begin(), sheet.begin() + sheet.size() / 2),
                     "file ends early"});
    cases.push_back({"palette_ends_inside_image_data", Bytes(palette.begin(), palette.begin() + palette.size() / 2),
                     "file ends early"});
    // IEND has no data, so it is the last 12 bytes.
    cases.push_back({"ends_before_iend", Bytes(sheet.begin(), sheet.end() - 12), "file ends early"});
    Bytes badCrc = sheet;
    badCrc[29] ^= 0xff;  // the CRC of IHDR, which follows the 8-byte signature and 21 bytes of IHDR
    cases.push_back({"ihdr_crc_wrong", badCrc, "IHDR: CRC error"});
    Bytes badData = sheet;
    // 16 bytes in the middle change while the checksum of their chunk stays, so the two no longer
    // match.
    for (size_t i = sheet.size() / 2; i < sheet.size() / 2 + 16; ++i) {
        badData[i] ^= 0x5a;
    }
    cases.push_back({"image_data_damaged", badData, ""});
    // One more than 65500, the width the last case still has. At 1 bit per pixel the row takes
    // just 8188 bytes.
    cases.push_back({"width_above_limit", EncodePng(MakePicture({"", kGrey, 1, false, false, 65501, 1})),
                     "Image width exceeds user limit"});
    cases.push_back({"height_above_limit", EncodePng(MakePicture({"", kGrey, 1, false, false, 1, 65501})),
                     "Image height exceeds user limit"});
    // 2^28 pixels and one row more, refused before any pixel data is read.
    Bytes tooManyPixels = PngHead(65500, 4099);
    // 65500 x 4098 = 268419000 pixels would still be within 268435456; row 4099 makes 268484500.
    // Both sides stay within 65500, so the limits of the two cases above are not what this one
    // meets.
    AppendChunk(&tooManyPixels, "IDAT", {});
    AppendChunk(&tooManyPixels, "IEND", {});
    cases.push_back({"more_pixels_than_the_limit", tooManyPixels,
                     "picture of 65500x4099 pixels is larger than 268435456 pixels"});
    return cases;
}
