// The one reader shape of the codecs: bytes in, an RGBA picture out, or false
// with a reason and an empty picture, whatever the format.
#include "codec/image_decode.h"

#include <gtest/gtest.h>

#include "support/png_samples.h"
#include "support/reference_jpeg.h"

namespace {

Bytes SmallPng()
{
    // The last check of the first test builds this same case again, so the two must change
    // together.
    return EncodePng(MakePicture(PngCase{"rgba8", kRgba, 8, false, false, 5, 3}));
}

Bytes SmallJpeg()
{
    JpegPicture picture;
    picture.width = 4;
    picture.height = 2;
    // Three samples for each of the 8 pixels, 24 in all; components keeps the struct's default,
    // which has to agree with that.
    picture.samples.assign(4 * 2 * 3, 200);
    return ReferenceEncode(picture);
}

}  // namespace

TEST(ImageDecode, EveryFormatGivesItsPictureInTheSameShape)
{
    const Bytes png = SmallPng();
    const Bytes jpeg = SmallJpeg();
    struct Case {
        const char* name;
        const Bytes& bytes;
        // One pointer type holds all three decoders, so a changed signature in one of them stops
        // the test from compiling.
        bool (*decode)(std::span<const uint8_t>, RgbaPicture*, std::string*);
        uint32_t width, height;
    };
    const Case cases[] = {
        {"png", png, DecodePng, 5, 3},     {"png by its bytes", png, DecodeImage, 5, 3},
        {"jpeg", jpeg, DecodeJpeg, 4, 2}, {"jpeg by its bytes", jpeg, DecodeImage, 4, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RgbaPicture picture;
        std::string error;
        ASSERT_TRUE(c.decode(c.bytes, &picture, &error)) << error;
        EXPECT_EQ(picture.width, c.width);
        EXPECT_EQ(picture.height, c.height);
        EXPECT_EQ(picture.rgba.size(), size_t{4} * c.width * c.height);
    }
    RgbaPicture png8;
    // Passing null for the error checks that a caller may leave the reason out.
    ASSERT_TRUE(DecodePng(png, &png8, nullptr));
    EXPECT_EQ(png8.rgba, ExpectedRgba(MakePicture(PngCase{"rgba8", kRgba, 8, false, false, 5, 3})));
}

TEST(ImageDecode, RefusedBytesGiveAReasonAndAnEmptyPicture)
{
    const Bytes jpeg = SmallJpeg();
    // Ten bytes keep the JPEG start marker but not a whole header; garbage begins like neither
    // format.
    const Bytes cutJpeg(jpeg.begin(), jpeg.begin() + 10);
    const Bytes garbage = {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'};
    for (const Bytes* bytes : {&cutJpeg, &garbage}) {
        RgbaPicture picture;
        // A stale width, so that the 0 below can only come from the decoder's reset.
        picture.width = 7;
        std::string error;
        EXPECT_FALSE(DecodeImage(*bytes, &picture, &error));
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(picture.width, 0u);
        EXPECT_TRUE(picture.rgba.empty());
    }
}
