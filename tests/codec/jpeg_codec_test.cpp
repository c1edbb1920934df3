/*
 * Encodes and decodes small made-up pictures through the codec layer and holds the results against
 * plain libjpeg. A generated picture goes through OurEncode or ReferenceEncode to bytes, and
 * through OurDecode or ReferenceDecode back to samples, so that equality of the two paths is the
 * check. The helpers keep the layer's call order: start (after the header when decoding), one call
 * per row from the top, finish, each step only if the one before succeeded. Other tests read the
 * encoder's markers directly, or call the layer out of step and look at its stored message.
 */
#include "codec/jpeg_codec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/reference_jpeg.h"
#include "support/tool_runner.h"

namespace {

// A picture with smooth parts and noise, three samples per pixel in RGB
// order, so that every coding path of the encoder has work.
JpegPicture TestPicture(int width, int height, int components = 3)
{
    Bytes samples(static_cast<size_t>(width) * static_cast<size_t>(height) * static_cast<size_t>(components));
    uint32_t noise = 12345;
    for (size_t i = 0; i < samples.size(); ++i) {
        // The seed is fixed and unsigned arithmetic wraps, so each run gives the same picture. The
        // noise is taken from bit 16 up because the low bits of such a generator repeat quickly.
        noise = noise * 1103515245u + 12345u;
        const size_t pixel = i / static_cast<size_t>(components);
        const size_t x = pixel % static_cast<size_t>(width);
        const size_t y = pixel / static_cast<size_t>(width);
        const size_t c = i % static_cast<size_t>(components);
        // For x 2, y 1 and green the smooth part is 14 + 3 + 80 = 97, and the noise adds 0 to 23.
        // The mask wraps sums above 255, which puts sharp edges into larger pictures.
        samples[i] = static_cast<unsigned char>((x * 7 + y * 3 + c * 80 + ((noise >> 16) % 24)) & 0xff);
    }
    return JpegPicture{width, height, components, samples};
}

Bytes SwapRedAndBlue(Bytes samples)
{
    // Written as i + 2 < size so that an empty buffer does not underflow the unsigned bound.
    for (size_t i = 0; i + 2 < samples.size(); i += 3) {
        std::swap(samples[i], samples[i + 2]);
    }
    return samples;
}

// Our layer writing into memory through a stream.
Bytes OurEncode(const Bytes& samples, int width, int height, JpegSampleOrder order)
{
    FILE* out = ScratchStream();
    JpegEncoder encoder = NewJpegEncoder();
    // Once a step fails, ok skips the remaining rows and the finish, so the message reported below
    // belongs to the first failure.
    bool ok = StartJpegEncode(encoder.get(), out, width, height, order);
    for (int y = 0; ok && y < height; ++y) {
        ok = WriteJpegRow(encoder.get(),
                          samples.data() + static_cast<size_t>(y) * static_cast<size_t>(width) * 3);
    }
    ok = ok && FinishJpegEncode(encoder.get());
    // EXPECT and not ASSERT: a fatal assertion cannot be used in a function that returns a value,
    // and the stream still has to be closed.
    EXPECT_TRUE(ok) << JpegError(encoder.get());
    Bytes bytes = ReadWholeStream(out);
    std::fclose(out);
    return bytes;
}

JpegPicture OurDecode(const Bytes& jpeg, JpegSampleOrder order)
{
    FILE* in = StreamOfBytes(jpeg);
    JpegDecoder decoder = NewJpegDecoder();
    JpegPicture picture;
    // Set to 3 whatever the file holds, since the layer gives three samples per pixel even for
    // grey.
    picture.components = 3;
    bool ok = ReadJpegHeader(decoder.get(), in, &picture.width, &picture.height) &&
              StartJpegDecode(decoder.get(), order);
    const size_t rowSize = static_cast<size_t>(picture.width) * 3;
    picture.samples.resize(rowSize * static_cast<size_t>(picture.height));
    for (int y = 0; ok && y < picture.height; ++y) {
        ok = ReadJpegRow(decoder.get(), picture.samples.data() + static_cast<size_t>(y) * rowSize);
    }
    ok = ok && FinishJpegDecode(decoder.get());
    EXPECT_TRUE(ok) << JpegError(decoder.get());
    std::fclose(in);
    return picture;
}

struct Size {
    int width;
    int height;
};
// With 2x2 chroma sampling the coding unit is 16 x 16 pixels. 64 x 48 fills whole units, the
// others leave partly filled ones at the right and bottom: 17 x 9 is one column over a unit.
const Size kSizes[] = {{1, 1}, {5, 3}, {17, 9}, {64, 48}, {33, 130}};

// What the layer writes is byte for byte what libjpeg writes with
// jpeg_set_defaults for RGB and jpeg_set_quality(95, TRUE), whichever sample
// order the rows come in.
TEST(JpegCodecTest, EncodingMatchesLibjpegWithTheSameSettingsInBothSampleOrders)
{
    for (const Size& size : kSizes) {
        const JpegPicture picture = TestPicture(size.width, size.height);
        const Bytes& rgb = picture.samples;
        const Bytes reference = ReferenceEncode(picture);
        EXPECT_EQ(OurEncode(rgb, size.width, size.height, JpegSampleOrder::kRgb), reference)
            << size.width << "x" << size.height;
        EXPECT_EQ(OurEncode(SwapRedAndBlue(rgb), size.width, size.height, JpegSampleOrder::kBgr), reference)
            << size.width << "x" << size.height;
    }
}

// Decoded samples equal libjpeg's default decoding, and the BGR rows are the
// RGB rows with red and blue exchanged, for our own files and for other
// kinds: progressive with full-size chroma, and grey, whose value fills all
// three samples.
TEST(JpegCodecTest, DecodingMatchesLibjpegDefaultsInBothSampleOrders)
{
    struct Case {
        const char* name;
        Bytes jpeg;
    };
    const Case cases[] = {
        {"baseline_420", ReferenceEncode(TestPicture(33, 17))},
        {"progressive_444", ReferenceEncode(TestPicture(21, 14), JCS_RGB, true)},
        {"grey", ReferenceEncode(TestPicture(19, 11, 1), JCS_GRAYSCALE)},
    };
    for (const Case& c : cases) {
        const JpegPicture reference = ReferenceDecode(c.jpeg);
        Bytes expected = reference.samples;
        // The reference keeps one sample per grey pixel, so 19 x 11 gives 209 samples; tripled
        // they are the 627 that the layer returns.
        if (reference.components == 1) {
            expected.clear();
            for (unsigned char grey : reference.samples) {
                expected.insert(expected.end(), {grey, grey, grey});
            }
        }
        const JpegPicture rgb = OurDecode(c.jpeg, JpegSampleOrder::kRgb);
        const JpegPicture bgr = OurDecode(c.jpeg, JpegSampleOrder::kBgr);
        EXPECT_EQ(rgb.width, reference.width) << c.name;
        EXPECT_EQ(rgb.height, reference.height) << c.name;
        EXPECT_EQ(rgb.samples, expected) << c.name;
        EXPECT_EQ(bgr.samples, SwapRedAndBlue(expected)) << c.name;
    }
}

namespace {

// The standard quantisation tables scaled for quality 95, in zigzag order.
std::array<Bytes, 2> Quality95Tables()
{
    static const int kLuminance[64] = {16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
                                       14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
                                       18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
                                       49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
    static const int kChrominance[64] = {17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99,
                                         24, 26, 56, 99, 99, 99, 99, 99, 47, 66, 99, 99, 99, 99, 99, 99,
                                         99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
                                         99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};
    // Entry n, counted from 0, is the row-by-row index of value n in the file. The third value is
    // index 8, the start of the second row, so for luminance it is 12, scaled to (120 + 50) / 100
    // = 1.
    static const int kZigzag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                    12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                    35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                    58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};
    // Quality 95 scales by 10%: (value x 10 + 50) / 100, at least 1.
    auto scaled = [](const int* table) {
        Bytes out;
        for (int k : kZigzag) {
            // Adding 50 makes the integer division round to nearest: 16 becomes 210 / 100 = 2 and
            // 99 becomes 1040 / 100 = 10. The floor of 1 keeps out 0, which cannot serve as a
            // divisor.
            out.push_back(static_cast<unsigned char>(std::max(1, (table[k] * 10 + 50) / 100)));
        }
        return out;
    };
    return {scaled(kLuminance), scaled(kChrominance)};
}

// What the markers before the scan showed.
struct MarkersSeen {
    bool jfif = false;
    bool sof0 = false;
    // Tables are counted, not segments, as one segment may hold several.
    int quantTables = 0;
    int huffmanTables = 0;
};

void CheckQuantTables(const unsigned char* body, size_t bodySize, MarkersSeen* seen)
{
    static const std::array<Bytes, 2> expected = Quality95Tables();
    // One table takes 65 bytes: a byte with the precision in its high half and the id in its low
    // half, then 64 values.
    for (size_t i = 0; i < bodySize; i += 65) {
        ASSERT_EQ(body[i] >> 4, 0) << "8-bit tables, as baseline requires";
        const int id = body[i] & 0x0f;
        ASSERT_LT(id, 2);
        EXPECT_EQ(Bytes(body + i + 1, body + i + 65), expected[static_cast<size_t>(id)]) << "table " << id;
        ++seen->quantTables;
    }
}

void CheckHuffmanTables(const unsigned char* body, size_t bodySize, MarkersSeen* seen)
{
    // Code counts per length of the standard DC and AC tables.
    const Bytes expectedBits[2][2] = {
        {{0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0}, {0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0}},
        {{0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7d},
         {0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77}},
    };
    // The step is not in the loop head because a table's length is known only after its counts are
    // added up.
    for (size_t i = 0; i < bodySize;) {
        const int tableClass = body[i] >> 4;
        const int id = body[i] & 0x0f;
        ASSERT_LT(tableClass, 2);
        ASSERT_LT(id, 2);
        const Bytes bits(body + i + 1, body + i + 17);
        // Class 0 is DC and 1 is AC; id 0 serves luminance and 1 chroma. Only the counts are
        // compared, not the symbols after them.
        EXPECT_EQ(bits, expectedBits[tableClass][id]) << "class " << tableClass << " id " << id;
        size_t values = 0;
        for (unsigned char count : bits) {
            values += count;
        }
        // One id byte, 16 counts and a symbol per code: the luminance DC counts sum to 12, so that
        // table takes 29 bytes.
        i += 17 + values;
        ++seen->huffmanTables;
    }
}

// SOF0 of a 40 x 24 picture: 8 bits, three components sampled 2x2, 1x1, 1x1.
void CheckFrameHeader(const unsigned char* body, MarkersSeen* seen)
{
    // Set before the checks, so a wrong field is not reported as a missing header as well.
    seen->sof0 = true;
    EXPECT_EQ(body[0], 8);
    EXPECT_EQ(body[1] << 8 | body[2], 24);
    EXPECT_EQ(body[3] << 8 | body[4], 40);
    // With three components the body is 6 + 3 x 3 = 15 bytes, which the indices up to 14 below
    // depend on.
    ASSERT_EQ(body[5], 3);
    EXPECT_EQ(body[7], 0x22);  // luminance sampling 2x2, table 0
    EXPECT_EQ(body[8], 0);
    EXPECT_EQ(body[10], 0x11);
    EXPECT_EQ(body[11], 1);
    EXPECT_EQ(body[13], 0x11);
    EXPECT_EQ(body[14], 1);
}

void CheckMarker(unsigned char marker, const unsigned char* body, size_t bodySize, MarkersSeen* seen)
{
    switch (marker) {
    case 0xe0:
        // The length is given because the fifth byte is a NUL, at which a plain literal would end.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(body), 5), std::string("JFIF\0", 5));
        seen->jfif = true;
        break;
    case 0xdb:
        CheckQuantTables(body, bodySize, seen);
        break;
    case 0xc4:
        CheckHuffmanTables(body, bodySize, seen);
        break;
    case 0xc0:
        CheckFrameHeader(body, seen);
        break;
    default:
        // A restart interval or comment would land here, so its absence is tested without a check
        // of its own.
        ADD_FAILURE() << "unexpected marker 0x" << std::hex << int{marker};
    }
}

}  // namespace

// The settings themselves, read from the markers: JFIF, the standard
// quantisation tables scaled for quality 95, baseline with 2x2 / 1x1 / 1x1
// sampling, the four standard Huffman tables, no restart interval.
TEST(JpegCodecTest, FileCarriesTheQuality95BaselineSettings)
{
    const Bytes jpeg = OurEncode(TestPicture(40, 24).samples, 40, 24, JpegSampleOrder::kRgb);
    ASSERT_GE(jpeg.size(), 4u);
    EXPECT_EQ(jpeg[0], 0xff);
    EXPECT_EQ(jpeg[1], 0xd8);
    EXPECT_EQ(jpeg[jpeg.size() - 2], 0xff);
    EXPECT_EQ(jpeg[jpeg.size() - 1], 0xd9);

    MarkersSeen seen;
    size_t at = 2;
    while (at + 4 <= jpeg.size()) {
        ASSERT_EQ(jpeg[at], 0xff) << "at " << at;
        const unsigned char marker = jpeg[at + 1];
        // The length counts its own two bytes but not the marker's. A segment with one
        // quantisation table has length 67: a body of 65, and the next marker 69 bytes on.
        const size_t length = static_cast<size_t>(jpeg[at + 2] << 8 | jpeg[at + 3]);
        ASSERT_LE(at + 2 + length, jpeg.size());
        const unsigned char* body = jpeg.data() + at + 4;
        // Compressed data follows the scan header and has no segment lengths, so the walk has to
        // end here.
        if (marker == 0xda) {
            EXPECT_EQ(body[0], 3) << "one scan with all three components";
            break;
        }
        CheckMarker(marker, body, length - 2, &seen);
        at += 2 + length;
    }
    EXPECT_TRUE(seen.jfif);
    EXPECT_TRUE(seen.sof0);
    EXPECT_EQ(seen.quantTables, 2);
    EXPECT_EQ(seen.huffmanTables, 4);
}

// libjpeg's fatal errors come back as false with libjpeg's message, and every
// call after the failure fails too.  Nothing is printed and nothing exits.
TEST(JpegCodecTest, ErrorsReturnControlWithLibjpegsMessage)
{
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    {
        const Bytes garbage = {'n', 'o', 't', ' ', 'a', ' ', 'j', 'p', 'e', 'g'};
        FILE* in = StreamOfBytes(garbage);
        JpegDecoder decoder = NewJpegDecoder();
        int width = 0;
        int height = 0;
        EXPECT_FALSE(ReadJpegHeader(decoder.get(), in, &width, &height));
        EXPECT_STREQ(JpegError(decoder.get()), "Not a JPEG file: starts with 0x6e 0x6f");
        // A failed decoder stays failed: the calls below are refused and leave the first message
        // in place.
        EXPECT_FALSE(StartJpegDecode(decoder.get(), JpegSampleOrder::kRgb));
        unsigned char row[30];
        EXPECT_FALSE(ReadJpegRow(decoder.get(), row));
        EXPECT_STREQ(JpegError(decoder.get()), "Not a JPEG file: starts with 0x6e 0x6f");
        std::fclose(in);
    }
    {
        FILE* in = ScratchStream();
        JpegDecoder decoder = NewJpegDecoder();
        int width = 0;
        int height = 0;
        EXPECT_FALSE(ReadJpegHeader(decoder.get(), in, &width, &height));
        EXPECT_STREQ(JpegError(decoder.get()), "Empty input file");
        std::fclose(in);
    }
    {
        // Four-component files have no conversion to three samples.
        const Bytes cmyk = ReferenceEncode(TestPicture(8, 8, 4), JCS_CMYK);
        FILE* in = StreamOfBytes(cmyk);
        JpegDecoder decoder = NewJpegDecoder();
        int width = 0;
        int height = 0;
        // The header itself is readable; the refusal comes only when a sample order is asked for.
        EXPECT_TRUE(ReadJpegHeader(decoder.get(), in, &width, &height));
        EXPECT_FALSE(StartJpegDecode(decoder.get(), JpegSampleOrder::kBgr));
        EXPECT_STRNE(JpegError(decoder.get()), "");
        std::fclose(in);
    }
    {
        FILE* out = ScratchStream();
        JpegEncoder empty = NewJpegEncoder();
        EXPECT_FALSE(StartJpegEncode(empty.get(), out, 0, 5, JpegSampleOrder::kRgb));
        EXPECT_STRNE(JpegError(empty.get()), "");

        // Too few rows: libjpeg refuses to finish.
        const Bytes rgb = TestPicture(4, 4).samples;
        JpegEncoder encoder = NewJpegEncoder();
        EXPECT_STREQ(JpegError(encoder.get()), "");
        ASSERT_TRUE(StartJpegEncode(encoder.get(), out, 4, 4, JpegSampleOrder::kRgb));
        EXPECT_TRUE(WriteJpegRow(encoder.get(), rgb.data()));
        EXPECT_FALSE(FinishJpegEncode(encoder.get()));
        EXPECT_STREQ(JpegError(encoder.get()), "Application transferred too few scanlines");
        EXPECT_FALSE(WriteJpegRow(encoder.get(), rgb.data()));
        std::fclose(out);
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// Data cut short is a warning in libjpeg, not an error: the picture decodes
// at its full size, silently, with libjpeg filling in what is missing.
TEST(JpegCodecTest, DataCutShortStillDecodesSilently)
{
    Bytes jpeg = ReferenceEncode(TestPicture(32, 32));
    // The cut has to fall in the compressed data, as OurDecode still needs the whole header. The
    // picture must therefore stay large enough for its scan to outweigh the tables before it.
    jpeg.resize(jpeg.size() / 2);
    testing::internal::CaptureStderr();
    const JpegPicture picture = OurDecode(jpeg, JpegSampleOrder::kRgb);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(picture.width, 32);
    EXPECT_EQ(picture.height, 32);
}

}  // namespace
