// The bundled converter png2pnm.exe, run as the extractor runs it: real PNG
// files of every colour type, bit depth and interlace method, written here
// with libpng from known samples, and the PNM bytes checked against the
// pixels those samples stand for (expanded to 8-bit RGB, 16-bit samples
// scaled to 8, alpha composited over black).

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/tool_runner.h"

namespace {

// One picture layout: the table below holds these as test parameters, and other tests build them
// inline. colorType and bitDepth must be a pair that PNG allows, since libpng refuses others in
// png_set_IHDR. The rows with an alpha channel leave transparency false, because PNG has no tRNS
// for those types.
struct PngCase {
    const char* name;
    int colorType;
    int bitDepth;
    bool interlaced;
    bool transparency;  // a tRNS chunk
    uint32_t width;
    uint32_t height;
};

// GoogleTest finds this through the namespace of PngCase, so it has to stay beside the struct;
// without it a failing parameter is printed as raw bytes.
void PrintTo(const PngCase& shape, std::ostream* out)
{
    *out << shape.name;
}

// A picture as stored in the PNG: original sample values (palette indices
// for palette pictures) plus what PLTE and tRNS hold.
struct SourcePicture {
    PngCase shape{};
    int channels = 0;
    // Row by row, with the channels of a pixel side by side: channel c of pixel (x, y) is at (y *
    // width + x) * channels + c. PackRows and ExpectedPnm both rely on this order.
    std::vector<uint16_t> samples;  // width * height * channels
    // Filled for palette pictures only; WritePngFile writes PLTE when it is not empty.
    std::vector<png_color> palette;
    std::vector<png_byte> paletteAlpha;
    // Set for pictures without tRNS too, so shape.transparency must be checked before it is used.
    png_color_16 transparentColor{};
};

// A fixed hash in place of a random generator: the same arguments give the same value in every
// run, so a failing picture can be made again. The salt keeps samples (1) and palette entries (7)
// apart.
uint32_t Mix(uint32_t x, uint32_t y, uint32_t c, uint32_t salt)
{
    uint32_t h = x * 0x9e3779b1u ^ y * 0x85ebca77u ^ c * 0xc2b2ae3du ^ salt * 0x27d4eb2fu;
    // Callers keep low bits or a remainder, so the high bits must be folded down. The multipliers
    // above are odd, so without this the lowest bit would be just the parity of x, y, c and salt,
    // a plain checkerboard in a 1-bit picture.
    h ^= h >> 15;
    h *= 0x2c1b3c6du;
    h ^= h >> 12;
    return h;
}

int ChannelCount(int colorType)
{
    // Grey and palette pictures fall to the default: one sample per pixel, a grey level or a
    // palette index.
    switch (colorType) {
    case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
    case PNG_COLOR_TYPE_RGB: return 3;
    case PNG_COLOR_TYPE_RGB_ALPHA: return 4;
    default: return 1;
    }
}

SourcePicture MakePicture(const PngCase& shape)
{
    // The picture is the single source for both sides of a test: WritePng stores it as a file and
    // ExpectedPnm computes the converter's output from it, so neither depends on the other.
    SourcePicture picture;
    picture.shape = shape;
    picture.channels = ChannelCount(shape.colorType);
    // The largest value the depth can hold: 1 for 1 bit, 15 for 4 bits, 65535 for 16 bits.
    const uint32_t maxSample = (1u << shape.bitDepth) - 1;
    uint32_t indexCount = maxSample + 1;
    if (shape.colorType == PNG_COLOR_TYPE_PALETTE) {
        // At 8 bits the palette is shorter than the 256 values an index could take; at lower
        // depths it has an entry for each value, such as 4 for 2 bits. Samples are reduced to
        // below this count further down, because ExpectedPnm looks them up without a range check.
        indexCount = shape.bitDepth == 8 ? 200 : (1u << shape.bitDepth);
        for (uint32_t i = 0; i < indexCount; ++i) {
            picture.palette.push_back({static_cast<png_byte>(Mix(i, 0, 0, 7)), static_cast<png_byte>(Mix(i, 0, 1, 7)),
                                       static_cast<png_byte>(Mix(i, 0, 2, 7))});
        }
        if (shape.transparency) {
            // Fewer alphas than entries: the entries beyond them are opaque.
            for (uint32_t i = 0; i < indexCount / 2 + 1; ++i) {
                // Entry 0 is fully transparent, entry 1 fully opaque and the rest mixed, so both
                // ends of the range occur. A 4-bit palette of 16 entries gets 9 alphas, which
                // leaves entries 9 to 15 to the opaque default.
                picture.paletteAlpha.push_back(
                    static_cast<png_byte>(i == 0 ? 0 : i == 1 ? 255 : Mix(i, 0, 3, 7)));
            }
        }
    }
    // Masked to the bit depth, as a tRNS colour outside the sample range could not match a pixel.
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
                    // The transparent positions play no part here: a palette pixel gets its alpha
                    // from its index.
                    value %= indexCount;
                } else if (transparent && shape.colorType == PNG_COLOR_TYPE_GRAY) {
                    value = picture.transparentColor.gray;
                } else if (transparent && shape.colorType == PNG_COLOR_TYPE_RGB) {
                    value = c == 0 ? picture.transparentColor.red
                            : c == 1 ? picture.transparentColor.green : picture.transparentColor.blue;
                } else {
                    // Such a sample may equal the transparent colour by chance, quite often at 2
                    // bits. ExpectedPnm therefore decides by the stored value and not by the
                    // position.
                    value &= maxSample;
                }
                picture.samples.push_back(static_cast<uint16_t>(value));
            }
        }
    }
    return picture;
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
        // Rounded up to whole bytes: 13 grey pixels of 1 bit need (13 + 7) / 8 = 2 bytes, and the
        // 3 bits left over stay zero. The zero fill also matters for the samples that are ORed in
        // below.
        row.assign((perRow * static_cast<size_t>(shape.bitDepth) + 7) / 8, 0);
        for (size_t i = 0; i < perRow; ++i) {
            const uint16_t value = picture.samples[y * perRow + i];
            if (shape.bitDepth == 16) {
                row[2 * i] = static_cast<unsigned char>(value >> 8);
                row[2 * i + 1] = static_cast<unsigned char>(value & 0xff);
            } else {
                const size_t bit = i * static_cast<size_t>(shape.bitDepth);
                // Depths 1, 2, 4 and 8 divide a byte, so a sample does not cross into the next
                // one. Sample 5 at 2 bits starts at bit 10: byte 1, shifted left by 8 - 2 - 2 = 4.
                // A value above the depth's maximum would spill into its neighbour.
                row[bit / 8] |= static_cast<unsigned char>(value << (8 - shape.bitDepth - bit % 8));
            }
        }
    }
    return rows;
}

// libpng reports errors by longjmp: nothing with a destructor lives here.
bool WritePngFile(const char* path, const SourcePicture& picture, png_bytepp rows)
{
    FILE* file = std::fopen(path, "wb");
    if (file == nullptr) {
        return false;
    }
    // With no error handler given, libpng prints its message and jumps to the setjmp point below.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // Volatile because a plain local changed after setjmp has no dependable value once longjmp has
    // returned there.
    volatile bool written = false;
    // setjmp gives 0 on the first pass; after a libpng error control comes back here with another
    // value, skips the block and reaches the clean-up with written still false.
    if (info != nullptr && setjmp(png_jmpbuf(png)) == 0) {
        const PngCase& shape = picture.shape;
        png_init_io(png, file);
        png_set_IHDR(png, info, shape.width, shape.height, shape.bitDepth, shape.colorType,
                     shape.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        if (!picture.palette.empty()) {
            png_set_PLTE(png, info, picture.palette.data(), static_cast<int>(picture.palette.size()));
        }
        if (shape.transparency) {
            png_color_16 color = picture.transparentColor;
            // Palette pictures pass their list of alphas. Grey and RGB pictures pass a null list
            // with count 0, and libpng takes the single transparent colour instead.
            png_set_tRNS(png, info, picture.paletteAlpha.empty() ? nullptr : picture.paletteAlpha.data(),
                         static_cast<int>(picture.paletteAlpha.size()), &color);
        }
        png_write_info(png, info);
        // Takes full rows for interlaced pictures as well; libpng picks the pixels of each Adam7
        // pass itself.
        png_write_image(png, rows);
        png_write_end(png, nullptr);
        written = true;
    }
    png_destroy_write_struct(&png, &info);
    // The file is closed first, so that happens after a libpng error too. The result of fclose
    // counts because buffered bytes may fail to reach the disk only at this point.
    return std::fclose(file) == 0 && written;
}

void WritePng(const std::string& path, const SourcePicture& picture)
{
    std::vector<Bytes> rows = PackRows(picture);
    std::vector<png_bytep> rowPointers;
    // The pointers lead into the vectors in rows, which must stay alive and unresized until the
    // file is written.
    for (Bytes& row : rows) {
        rowPointers.push_back(row.data());
    }
    // A fatal assertion needs a function returning void. It leaves this helper only, with the
    // failure recorded for the running test.
    ASSERT_TRUE(WritePngFile(path.c_str(), picture, rowPointers.data())) << path;
}

// What the converter must write for the picture.
Bytes ExpectedPnm(const SourcePicture& picture)
{
    const PngCase& shape = picture.shape;
    // A single newline ends the header and the binary pixels follow at once. For 13x11 that is 13
    // bytes of header and 13 * 11 * 3 = 429 of pixels.
    const std::string header = "P6\n" + std::to_string(shape.width) + " " + std::to_string(shape.height) + "\n255\n";
    Bytes out(header.begin(), header.end());
    const double maxSample = static_cast<double>((1u << shape.bitDepth) - 1);
    // Scales to the nearest value rather than dropping bits: a 2-bit 1 becomes 85, and a 16-bit
    // 255 becomes 1 (0.992 rounded), where its high byte alone would give 0.
    auto to8 = [&](uint32_t value) { return std::lround(value * 255.0 / maxSample); };
    for (size_t pixel = 0; pixel < static_cast<size_t>(shape.width) * shape.height; ++pixel) {
        const uint16_t* s = &picture.samples[pixel * static_cast<size_t>(picture.channels)];
        long rgb[3] = {0, 0, 0};
        long alpha = 255;
        switch (shape.colorType) {
        case PNG_COLOR_TYPE_PALETTE: {
            const png_color& entry = picture.palette[s[0]];
            rgb[0] = entry.red;
            rgb[1] = entry.green;
            rgb[2] = entry.blue;
            // Indices past the end of the alphas keep 255, and without tRNS the list is empty, so
            // the whole picture is opaque.
            if (s[0] < picture.paletteAlpha.size()) {
                alpha = picture.paletteAlpha[s[0]];
            }
            break;
        }
        case PNG_COLOR_TYPE_GRAY:
        case PNG_COLOR_TYPE_GRAY_ALPHA:
            rgb[0] = rgb[1] = rgb[2] = to8(s[0]);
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
            // Transparency needs an exact match of the three stored samples, before scaling. The
            // 16-bit values 0 and 1 both scale to 0, so a comparison of the 8-bit results would
            // hide too many pixels.
            if (shape.colorType == PNG_COLOR_TYPE_RGB_ALPHA) {
                alpha = to8(s[3]);
            } else if (shape.transparency && s[0] == picture.transparentColor.red &&
                       s[1] == picture.transparentColor.green && s[2] == picture.transparentColor.blue) {
                alpha = 0;
            }
            break;
        }
        for (long value : rgb) {
            // Over black the background adds nothing, so the colour is just multiplied: 200 at
            // alpha 128 gives 100.39, stored as 100. Colour and alpha were already rounded to 8
            // bits, and as bytes are compared exactly, the converter has to match this double
            // rounding.
            out.push_back(static_cast<unsigned char>(std::lround(value * alpha / 255.0)));
        }
    }
    return out;
}

ToolResult RunConverter(const TempDir& dir, const std::string& input)
{
    // The file names are relative because the converter runs with the temporary directory as its
    // working directory. Tests look for the result under the fixed name out.pnm.
    return RunProgram(PNG2PNM_EXE, {"png2pnm.exe", input, "out.pnm"}, dir.path());
}

class ConvertsEveryPng : public testing::TestWithParam<PngCase> {};

TEST_P(ConvertsEveryPng, WritesTheExpectedPixels)
{
    TempDir dir;
    const SourcePicture picture = MakePicture(GetParam());
    WritePng(dir.File("sheet.png"), picture);

    const ToolResult result = RunConverter(dir, "sheet.png");

    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
    const Bytes pnm = ReadFileBytes(dir.File("out.pnm"));
    const Bytes expected = ExpectedPnm(picture);
    // Fatal, because the loop below indexes both buffers up to the size of the first.
    ASSERT_EQ(pnm.size(), expected.size());
    size_t firstDifference = 0;
    while (firstDifference < pnm.size() && pnm[firstDifference] == expected[firstDifference]) {
        ++firstDifference;
    }
    // The index equals the size only when no byte differs. Otherwise it tells where to look: past
    // the header, (index - header length) / 3 is the pixel number.
    EXPECT_EQ(firstDifference, pnm.size()) << "first differing byte";
    // Nothing but the input and the output: the temporary file is gone.
    EXPECT_EQ(ListDirectory(dir.path()), (std::vector<std::string>{"out.pnm", "sheet.png"}));
}

constexpr int kGrey = PNG_COLOR_TYPE_GRAY;
constexpr int kGreyAlpha = PNG_COLOR_TYPE_GRAY_ALPHA;
constexpr int kPalette = PNG_COLOR_TYPE_PALETTE;
constexpr int kRgb = PNG_COLOR_TYPE_RGB;
constexpr int kRgba = PNG_COLOR_TYPE_RGB_ALPHA;

// A width of 13 makes rows of 1, 2 and 4 bits per pixel end inside a byte. The names become part
// of the test names, so they must be unique and hold only letters, digits and underscores.
const PngCase kPngCases[] = {
    {"grey1", kGrey, 1, false, false, 13, 11},
    {"grey2", kGrey, 2, false, false, 13, 11},
    {"grey4", kGrey, 4, false, false, 13, 11},
    {"grey8", kGrey, 8, false, false, 13, 11},
    {"grey16", kGrey, 16, false, false, 13, 11},
    {"grey2_trns", kGrey, 2, false, true, 13, 11},
    {"grey8_trns", kGrey, 8, false, true, 13, 11},
    {"grey16_trns", kGrey, 16, false, true, 13, 11},
    {"grey_alpha8", kGreyAlpha, 8, false, false, 13, 11},
    {"grey_alpha16", kGreyAlpha, 16, false, false, 13, 11},
    {"palette1", kPalette, 1, false, false, 13, 11},
    {"palette2", kPalette, 2, false, false, 13, 11},
    {"palette4", kPalette, 4, false, false, 13, 11},
    {"palette8", kPalette, 8, false, false, 13, 11},
    {"palette4_trns", kPalette, 4, false, true, 13, 11},
    {"palette8_trns", kPalette, 8, false, true, 13, 11},
    {"rgb8", kRgb, 8, false, false, 13, 11},
    {"rgb16", kRgb, 16, false, false, 13, 11},
    {"rgb8_trns", kRgb, 8, false, true, 13, 11},
    {"rgb16_trns", kRgb, 16, false, true, 13, 11},
    {"rgba8", kRgba, 8, false, false, 13, 11},
    {"rgba16", kRgba, 16, false, false, 13, 11},
    // Interlaced: the same pixels arrive in seven passes.
    {"grey1_interlaced", kGrey, 1, true, false, 13, 11},
    {"grey16_trns_interlaced", kGrey, 16, true, true, 13, 11},
    {"grey_alpha8_interlaced", kGreyAlpha, 8, true, false, 13, 11},
    {"palette2_trns_interlaced", kPalette, 2, true, true, 13, 11},
    {"palette8_interlaced", kPalette, 8, true, false, 13, 11},
    {"rgb8_interlaced", kRgb, 8, true, false, 13, 11},
    {"rgb16_trns_interlaced", kRgb, 16, true, true, 13, 11},
    {"rgba8_interlaced", kRgba, 8, true, false, 13, 11},
    {"rgba16_interlaced", kRgba, 16, true, false, 13, 11},
    {"one_pixel_interlaced", kRgba, 8, true, false, 1, 1},
    // Output larger than the converter's write buffer, many IDAT chunks.
    {"large_rgb8", kRgb, 8, false, false, 700, 600},
    {"large_rgba8_interlaced", kRgba, 8, true, false, 700, 600},
    // The largest sides accepted.
    {"widest", kGrey, 1, false, false, 65500, 1},
    {"tallest", kGrey, 1, false, false, 1, 65500},
};

INSTANTIATE_TEST_SUITE_P(Png2Pnm, ConvertsEveryPng, testing::ValuesIn(kPngCases),
                         [](const testing::TestParamInfo<PngCase>& info) { return std::string(info.param.name); });

// A valid PNG of the given shape, as bytes.
Bytes PngBytes(const PngCase& shape)
{
    // libpng writes to a path here, so the picture goes through a file and is read back while the
    // directory still exists.
    TempDir dir;
    WritePng(dir.File("x.png"), MakePicture(shape));
    return ReadFileBytes(dir.File("x.png"));
}

// One chunk: length, type, data, CRC.  `declaredLength` may claim more data
// than follows.
void AppendChunk(Bytes* png, const char* type, const Bytes& data, uint32_t declaredLength)
{
    // PNG stores its numbers most significant byte first: a length of 16 becomes 0, 0, 0, 16.
    for (int shift = 24; shift >= 0; shift -= 8) {
        png->push_back(static_cast<unsigned char>(declaredLength >> shift));
    }
    const size_t typeAt = png->size();
    png->insert(png->end(), type, type + 4);
    png->insert(png->end(), data.begin(), data.end());
    // The CRC covers type and data but not the length field, which is why typeAt is taken after
    // the length. It is computed over the bytes really present, whatever declaredLength claims.
    const uint32_t crc = static_cast<uint32_t>(crc32(0, png->data() + typeAt, static_cast<uInt>(4 + data.size())));
    for (int shift = 24; shift >= 0; shift -= 8) {
        png->push_back(static_cast<unsigned char>(crc >> shift));
    }
}

void AppendChunk(Bytes* png, const char* type, const Bytes& data)
{
    AppendChunk(png, type, data, static_cast<uint32_t>(data.size()));
}

// The signature and the IHDR chunk of an 8-bit grey picture.
Bytes PngHead(uint32_t width, uint32_t height)
{
    Bytes png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    Bytes ihdr;
    for (uint32_t value : {width, height}) {
        for (int shift = 24; shift >= 0; shift -= 8) {
            ihdr.push_back(static_cast<unsigned char>(value >> shift));
        }
    }
    // These five complete the 13 bytes of IHDR: bit depth, colour type, compression, filter and
    // interlace method. Signature and chunk together take 8 + 12 + 13 = 33 bytes.
    ihdr.insert(ihdr.end(), {8, PNG_COLOR_TYPE_GRAY, 0, 0, 0});
    AppendChunk(&png, "IHDR", ihdr);
    return png;
}

// A file the converter must refuse. The name also serves as the input's file name, and reason is
// looked for as a substring of the error text.
struct BrokenCase {
    const char* name;
    Bytes bytes;
    const char* reason = "";  // part of the message
};

std::vector<BrokenCase> BrokenCases()
{
    const Bytes valid = PngBytes({"", kRgb, 8, false, false, 64, 64});
    std::vector<BrokenCase> cases;
    cases.push_back({"empty_file", {}});
    cases.push_back({"not_a_png", Bytes{'P', '6', '\n', '1', ' ', '1', '\n', '2', '5', '5', '\n', 1, 2, 3}});
    cases.push_back({"ends_inside_image_data", Bytes(valid.begin(), valid.begin() + valid.size() / 2)});
    // An IEND chunk has no data, so its length, type and CRC are exactly the last 12 bytes.
    cases.push_back({"ends_before_iend", Bytes(valid.begin(), valid.end() - 12)});
    Bytes badCrc = valid;
    badCrc[29] ^= 0xff;  // the CRC of IHDR, which follows the 8-byte signature and 21 bytes of IHDR
    cases.push_back({"ihdr_crc_wrong", badCrc});
    Bytes badData = valid;
    for (size_t i = valid.size() / 2; i < valid.size() / 2 + 16; ++i) {
        // A non-zero mask changes each of the 16 bytes, so the CRC of the image data no longer
        // fits.
        badData[i] ^= 0x5a;
    }
    cases.push_back({"image_data_damaged", badData});
    // One above the largest side in kPngCases, so the two tables pin the limit from both sides.
    cases.push_back({"width_above_limit", PngBytes({"", kGrey, 1, false, false, 65501, 1})});
    cases.push_back({"height_above_limit", PngBytes({"", kGrey, 1, false, false, 1, 65501})});
    // 2^28 pixels and one row more, refused before any pixel data is read.
    Bytes tooManyPixels = PngHead(65500, 4099);
    // 65500 * 4099 is 268484500, above 2^28 = 268435456, while 4098 rows would stay below it. Both
    // sides are within 65500, so the side limit cannot be the cause of the refusal.
    AppendChunk(&tooManyPixels, "IDAT", {});
    AppendChunk(&tooManyPixels, "IEND", {});
    cases.push_back({"more_pixels_than_the_limit", tooManyPixels,
                     "picture of 65500x4099 pixels is larger than 268435456 pixels"});
    return cases;
}

TEST(Png2Pnm, RefusesBrokenFilesWithoutOutput)
{
    for (const BrokenCase& broken : BrokenCases()) {
        SCOPED_TRACE(broken.name);
        TempDir dir;
        const std::string input = std::string(broken.name) + ".png";
        ASSERT_TRUE(WriteBytesToFile(dir.File(input), broken.bytes));

        const ToolResult result = RunConverter(dir, input);

        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_NE(result.err.find(input), std::string::npos) << result.err;
        // The first newline must be the last character. For an empty text both sides would be the
        // same huge value, so it is the file name check above that demands a message.
        EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << "one line: " << result.err;
        EXPECT_NE(result.err.find(broken.reason), std::string::npos) << result.err;
        // Neither an output nor a temporary file may remain after a refusal.
        EXPECT_EQ(ListDirectory(dir.path()), std::vector<std::string>{input});
    }
}

// A chunk the decode does not need may declare any length: the converter
// skips it without holding it, and a file that ends inside it is refused at
// once.  The 192 MiB lengths fit under the memory limit, so holding the chunk
// would show in the peak memory; the larger ones would fail to allocate.
TEST(Png2Pnm, HugeAncillaryChunksAreRefusedWithoutTakingTheirMemory)
{
    constexpr uint64_t kMemoryLimit = uint64_t{256} << 20;
    constexpr long kPeakLimitKb = 32 * 1024;
    for (const char* type : {"iTXt", "pCAL", "sCAL", "sPLT", "tEXt", "zTXt", "iCCP", "eXIf", "teSt"}) {
        // The second length is 2^31 - 1, the largest a PNG chunk may declare.
        for (uint32_t length : {uint32_t{192} << 20, uint32_t{0x7fffffff}}) {
            SCOPED_TRACE(std::string(type) + " of " + std::to_string(length) + " bytes");
            TempDir dir;
            Bytes png = PngHead(1, 1);
            AppendChunk(&png, type, Bytes(16, 'x'), length);
            // Removes the CRC that AppendChunk added, leaving 16 bytes of data after the declared
            // length.
            png.erase(png.end() - 4, png.end());  // the file ends inside the chunk's data
            ASSERT_TRUE(WriteBytesToFile(dir.File("huge.png"), png));
            ChildLimits limits;
            // Sanitizer runtimes take much address space and memory of their own, so the limit and
            // the peak check below apply to plain builds only.
            if (!kSanitizedBuild) {
                limits.addressSpaceBytes = kMemoryLimit;
            }

            const ToolResult result =
                RunProgram(PNG2PNM_EXE, {"png2pnm.exe", "huge.png", "out.pnm"}, dir.path(), limits);

            EXPECT_EQ(result.status, 1);
            EXPECT_NE(result.err.find("huge.png: file ends early"), std::string::npos) << result.err;
            EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << "one line: " << result.err;
            EXPECT_EQ(ListDirectory(dir.path()), std::vector<std::string>{"huge.png"});
            if (!kSanitizedBuild) {
                EXPECT_LT(result.peakResidentKb, kPeakLimitKb);
            }
        }
    }
}

// Metadata the decode skips, of any size and even damaged, changes no pixel.
TEST(Png2Pnm, SkippedChunksLeaveThePixelsAsTheyAre)
{
    const SourcePicture picture = MakePicture({"", kRgb, 8, false, false, 9, 7});
    TempDir dir;
    WritePng(dir.File("plain.png"), picture);
    const Bytes plain = ReadFileBytes(dir.File("plain.png"));
    Bytes withMetadata(plain.begin(), plain.begin() + 33);  // signature and IHDR
    Bytes text(3 << 20, 'a');  // above the chunk size libpng is allowed to allocate
    // The zero byte ends the keyword, leaving seven characters before the text; PNG allows at most
    // 79.
    text[7] = '\0';
    AppendChunk(&withMetadata, "tEXt", text);
    AppendChunk(&withMetadata, "gAMA", {0, 1, 0x86, 0xa0});
    AppendChunk(&withMetadata, "iCCP", {'x', 0, 0, 1, 2, 3});  // a profile that does not inflate
    AppendChunk(&withMetadata, "zTXt", {'k', 0, 0, 9, 9, 9});
    // The lower-case first letter marks a chunk as ancillary, which lets a decoder that does not
    // know it go on.
    AppendChunk(&withMetadata, "prVt", {1, 2, 3});
    withMetadata.insert(withMetadata.end(), plain.begin() + 33, plain.end());
    ASSERT_TRUE(WriteBytesToFile(dir.File("sheet.png"), withMetadata));

    const ToolResult result = RunConverter(dir, "sheet.png");

    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(ReadFileBytes(dir.File("out.pnm")), ExpectedPnm(picture));
}

// The chunks of a PNG file after its signature: type and data.
std::vector<std::pair<std::string, Bytes>> SplitChunks(const Bytes& png)
{
    std::vector<std::pair<std::string, Bytes>> chunks;
    // A chunk takes 12 bytes besides its data, so an IEND still fits when exactly 12 remain. The
    // lengths are taken as they stand, so the input must be a well-formed PNG. IHDR at 8 with 13
    // bytes of data leads to the next chunk at 33.
    for (size_t at = 8; at + 12 <= png.size();) {
        const uint32_t length = (uint32_t{png[at]} << 24) | (uint32_t{png[at + 1]} << 16) |
                                (uint32_t{png[at + 2]} << 8) | png[at + 3];
        chunks.emplace_back(std::string(png.begin() + at + 4, png.begin() + at + 8),
                            Bytes(png.begin() + at + 8, png.begin() + at + 8 + length));
        at += 12 + length;
    }
    return chunks;
}

// Common sheets take a shorter way through the converter than other PNG
// files; the same pictures laid out in other ways give the same output: the
// image data spread over many IDAT chunks with skipped chunks around them,
// and a wrong zlib checksum (which the decoder ignores, as the chunk CRCs
// guard the data).
TEST(Png2Pnm, SheetsLaidOutInOtherWaysGiveTheSamePixels)
{
    for (const PngCase& shape : {PngCase{"", kRgba, 8, false, false, 300, 200},
                                 PngCase{"", kRgb, 8, false, false, 300, 200}}) {
        const SourcePicture picture = MakePicture(shape);
        TempDir dir;
        WritePng(dir.File("plain.png"), picture);
        const Bytes plain = ReadFileBytes(dir.File("plain.png"));
        Bytes head(plain.begin(), plain.begin() + 8);
        Bytes data;
        for (const auto& [type, bytes] : SplitChunks(plain)) {
            if (type == "IDAT") {
                // The IDAT chunks form one zlib stream whose cuts mean nothing, so it can be
                // joined here and cut anew by build.
                data.insert(data.end(), bytes.begin(), bytes.end());
            } else if (type != "IEND") {
                AppendChunk(&head, type.c_str(), bytes);
            }
        }
        // Puts the file together again from head and the given stream; piece must not be 0, or the
        // loop would not advance. The text chunks go before the first and after the last IDAT,
        // since PNG wants the IDAT chunks in one unbroken run.
        auto build = [&](const Bytes& stream, size_t piece, bool textAround) {
            Bytes png = head;
            if (textAround) {
                AppendChunk(&png, "tEXt", Bytes{'a', 0, 'b'});
            }
            for (size_t at = 0; at < stream.size(); at += piece) {
                AppendChunk(&png, "IDAT",
                            Bytes(stream.begin() + at, stream.begin() + std::min(stream.size(), at + piece)));
            }
            if (textAround) {
                AppendChunk(&png, "tEXt", Bytes{'c', 0, 'd'});
            }
            AppendChunk(&png, "IEND", {});
            return png;
        };
        Bytes badChecksum = data;
        // A zlib stream ends with its Adler-32 checksum. AppendChunk computes the chunk CRC from
        // the changed bytes, so the checksum is the only thing wrong.
        badChecksum.back() ^= 0xff;
        struct Variant {
            const char* name;
            Bytes png;
        };
        const Variant variants[] = {
            {"as written", build(data, data.size(), false)},
            {"many IDAT chunks", build(data, 97, true)},
            {"wrong zlib checksum", build(badChecksum, data.size(), false)},
        };
        const Bytes expected = ExpectedPnm(picture);
        for (const Variant& variant : variants) {
            SCOPED_TRACE(std::string(variant.name) + (shape.colorType == kRgba ? " RGBA" : " RGB"));
            ASSERT_TRUE(WriteBytesToFile(dir.File("variant.png"), variant.png));
            const ToolResult result = RunConverter(dir, "variant.png");
            EXPECT_EQ(result.status, 0) << result.err;
            EXPECT_EQ(result.err, "");
            EXPECT_TRUE(ReadFileBytes(dir.File("out.pnm")) == expected);
        }
    }
}

TEST(Png2Pnm, MissingInputGivesOneMessageAndNoOutput)
{
    TempDir dir;
    const ToolResult result = RunConverter(dir, "absent.png");
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("absent.png"), std::string::npos) << result.err;
    EXPECT_TRUE(ListDirectory(dir.path()).empty());
}

TEST(Png2Pnm, FailedConversionLeavesAnEarlierOutputAlone)
{
    TempDir dir;
    WriteFileText(dir.File("out.pnm"), "earlier");
    // Three bytes are less than the PNG signature, so the conversion fails at the start. The
    // earlier output survives only if the converter leaves out.pnm untouched until it has a
    // result.
    ASSERT_TRUE(WriteBytesToFile(dir.File("bad.png"), Bytes{1, 2, 3}));
    EXPECT_EQ(RunConverter(dir, "bad.png").status, 1);
    EXPECT_EQ(ReadFileText(dir.File("out.pnm")), "earlier");
}

TEST(Png2Pnm, WrongArgumentCountIsRefused)
{
    TempDir dir;
    const ToolResult result = RunProgram(PNG2PNM_EXE, {"png2pnm.exe", "only.png"}, dir.path());
    // Any non-zero status will do here, unlike the refused pictures, which must give exactly 1.
    EXPECT_NE(result.status, 0);
    EXPECT_NE(result.err, "");
    EXPECT_TRUE(ListDirectory(dir.path()).empty());
}

}  // namespace
