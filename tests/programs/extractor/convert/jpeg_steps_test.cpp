/*
 * Checks the two conversion steps, BMP to JPEG and JPEG to BMP, by comparing the files they write
 * byte for byte with files built here from the JPEG layer and FBitmap. Most tests save a generated
 * picture in a temporary directory, run a step on it and compare. Others hand the steps a picture
 * encoded or decoded ahead, which may serve only while it matches the file on disk. The failure
 * tests capture both output streams and expect one line that names the input.
 */
#include "extractor/convert/jpeg_steps.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "codec/jpeg_codec.h"
#include "common/le.h"
#include "extractor/raster/bitmap.h"
#include "support/reference_jpeg.h"
#include "support/result_table.h"
#include "support/tool_runner.h"

namespace {

// Each colour follows its own slope, so swapped channels, rows or columns change the picture:
// pixel (4, 2) is red 52, green 70, blue 188. In larger pictures the casts wrap modulo 256, red
// for the first time at x = 72 (40 + 216 = 256 gives 0), which adds hard edges.
std::unique_ptr<FBitmap> Gradient(int32_t width, int32_t height)
{
    auto image = std::make_unique<FBitmap>(width, height);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            FPixel& p = image->pixels[x + y * width];
            p.red = static_cast<uint8_t>(40 + 3 * x);
            p.green = static_cast<uint8_t>(60 + 5 * y);
            p.blue = static_cast<uint8_t>(200 - 2 * x - 2 * y);
        }
    }
    return image;
}

// The JPEG file the step must write for an image: the JPEG layer fed RGB
// rows from the top down (that layer is itself checked against libjpeg).
Bytes ExpectedJpeg(const FBitmap& image)
{
    FILE* out = ScratchStream();
    JpegEncoder encoder = NewJpegEncoder();
    bool ok = StartJpegEncode(encoder.get(), out, image.width, image.height, JpegSampleOrder::kRgb);
    // Rows go to the encoder tightly packed, three bytes a pixel, without the padding a BMP row
    // has.
    std::vector<unsigned char> row(static_cast<size_t>(image.width) * 3);
    for (int32_t y = 0; ok && y < image.height; ++y) {
        for (int32_t x = 0; x < image.width; ++x) {
            const FPixel& p = image.pixels[x + y * image.width];
            row[static_cast<size_t>(x) * 3] = p.red;
            row[static_cast<size_t>(x) * 3 + 1] = p.green;
            row[static_cast<size_t>(x) * 3 + 2] = p.blue;
        }
        ok = WriteJpegRow(encoder.get(), row.data());
    }
    // The encoder must be finished before the stream is read back, because the end of the JPEG
    // data is written only then. After a failed row, the && skips the finish and the check fails.
    EXPECT_TRUE(ok && FinishJpegEncode(encoder.get()));
    Bytes bytes = ReadWholeStream(out);
    std::fclose(out);
    return bytes;
}

// The BMP file the step must write for a JPEG file: its RGB decoding put in
// an FBitmap and saved by FBitmap's own writer.
Bytes ExpectedBmp(const std::string& jpegPath, const std::string& scratchBmp)
{
    FILE* in = std::fopen(jpegPath.c_str(), "rb");
    JpegDecoder decoder = NewJpegDecoder();
    int width = 0;
    int height = 0;
    // The header is read first because it supplies the size for the raster and the row buffer
    // below.
    bool ok = ReadJpegHeader(decoder.get(), in, &width, &height) &&
              StartJpegDecode(decoder.get(), JpegSampleOrder::kRgb);
    FBitmap image(width, height);
    std::vector<unsigned char> row(static_cast<size_t>(width) * 3);
    for (int y = 0; ok && y < height; ++y) {
        ok = ReadJpegRow(decoder.get(), row.data());
        for (int x = 0; x < width; ++x) {
            FPixel& p = image.pixels[x + y * width];
            p.red = row[static_cast<size_t>(x) * 3];
            p.green = row[static_cast<size_t>(x) * 3 + 1];
            p.blue = row[static_cast<size_t>(x) * 3 + 2];
        }
    }
    EXPECT_TRUE(ok && FinishJpegDecode(decoder.get()));
    std::fclose(in);
    // The scratch path must differ from the bitmap under test, or the expected file would
    // overwrite the one it is compared with.
    EXPECT_TRUE(image.SaveBmp(scratchBmp.c_str()));
    return ReadFileBytes(scratchBmp);
}

TEST(JpegStepsTest, JpegNameReplacesTheExtensionOfTheLastComponent)
{
    // Only a dot in the last component counts, and '/', '\' and ':' all end a component:
    // "old.set\frame" gains an extension and keeps its directory. With several dots only the last
    // part is replaced, so "walk.01.bmp" becomes "walk.01.jpg".
    const ResultTable<std::string> names = {
        {"0000001f.bmp", "0000001f.jpg"},
        {"walk.01.bmp", "walk.01.jpg"},
        {"old.set\\frame", "old.set\\frame.jpg"},
        {"old.set/frame", "old.set/frame.jpg"},
        {"C:pic.bmp", "C:pic.jpg"},
        {"C:pic", "C:pic.jpg"},
        {"dir/sub.d/x.BMP", "dir/sub.d/x.jpg"},
        {"noext", "noext.jpg"},
        {".bmp", ".jpg"},
        {"frame.jpg", "frame.jpg"},
    };
    ExpectResults(JpegName, names);
}

// BMP -> JPEG -> BMP on 5 x 3: each file is exactly what the reference makes,
// the BMP stays in place, and the colours come back close.
TEST(JpegStepsTest, RoundTripWritesExactFilesAndKeepsColoursClose)
{
    TempDir dir;
    const auto image = Gradient(5, 3);
    const std::string bmpPath = dir.File("0000001f.bmp");
    ASSERT_TRUE(image->SaveBmp(bmpPath.c_str()));

    std::string jpegPath;
    ASSERT_TRUE(ConvertBmpToJpeg(bmpPath.c_str(), &jpegPath));
    EXPECT_EQ(jpegPath, dir.File("0000001f.jpg"));
    EXPECT_TRUE(FileExists(bmpPath));
    EXPECT_EQ(ReadFileBytes(jpegPath), ExpectedJpeg(*image));

    const std::string backPath = dir.File("back.bmp");
    ASSERT_TRUE(ConvertJpegToBmp(jpegPath.c_str(), backPath.c_str()));
    EXPECT_TRUE(FileExists(jpegPath));
    // The expected bitmap is decoded from the JPEG just written, not taken from the original
    // picture, since JPEG loses detail and the original would not match exactly.
    EXPECT_EQ(ReadFileBytes(backPath), ExpectedBmp(jpegPath, dir.File("scratch.bmp")));

    FBitmap back;
    ASSERT_TRUE(back.LoadBmp(backPath.c_str()));
    ASSERT_EQ(back.width, 5);
    ASSERT_EQ(back.height, 3);
    // The 15 pixels are compared with the original, within 12 a channel for the JPEG loss. At 5 x
    // 3 no gradient value wraps, so there are no hard edges to widen the error.
    for (int i = 0; i < 15; ++i) {
        EXPECT_NEAR(back.pixels[i].red, image->pixels[i].red, 12) << "pixel " << i;
        EXPECT_NEAR(back.pixels[i].green, image->pixels[i].green, 12) << "pixel " << i;
        EXPECT_NEAR(back.pixels[i].blue, image->pixels[i].blue, 12) << "pixel " << i;
    }
}

// Sizes across row padding, JPEG block edges and the steps' own blocks of
// rows (300 x 700 takes three, the last one short), with files already under
// the target names, which are replaced.
TEST(JpegStepsTest, StepsMatchTheReferenceAndReplaceExistingFiles)
{
    TempDir dir;
    // BMP rows are padded to a multiple of four bytes: width 1 gives 3 bytes stored as 4, width 37
    // gives 111 stored as 112, while 64 and 300 need no padding.
    for (const auto& [width, height] :
         {std::pair{1, 1}, std::pair{2, 17}, std::pair{37, 23}, std::pair{64, 16}, std::pair{300, 700}}) {
        const auto image = Gradient(width, height);
        const std::string bmpPath = dir.File("frame.bmp");
        ASSERT_TRUE(image->SaveBmp(bmpPath.c_str()));
        WriteFileText(dir.File("frame.jpg"), "an old JPEG file, longer than some new ones will be ...");
        WriteFileText(dir.File("out.bmp"), "an old bitmap");

        std::string jpegPath;
        ASSERT_TRUE(ConvertBmpToJpeg(bmpPath.c_str(), &jpegPath));
        EXPECT_EQ(ReadFileBytes(jpegPath), ExpectedJpeg(*image)) << width << "x" << height;
        ASSERT_TRUE(ConvertJpegToBmp(jpegPath.c_str(), dir.File("out.bmp").c_str()));
        EXPECT_EQ(ReadFileBytes(dir.File("out.bmp")), ExpectedBmp(jpegPath, dir.File("scratch.bmp")))
            << width << "x" << height;
    }
}

// A bitmap cut short is encoded as FBitmap::LoadBmp reads it: what the file
// lacks is zero.
TEST(JpegStepsTest, BitmapCutShortEncodesAsTheReaderLoadsIt)
{
    TempDir dir;
    struct Case {
        int32_t width;
        int32_t height;
        size_t keptBytes;
    };
    // In the first row block read, and in a later one.
    for (const Case& c : {Case{9, 6, 54 + 28 * 2 + 10}, Case{300, 700, 54 + 900 * 500 + 7}}) {
        const std::string bmpPath = dir.File("cut.bmp");
        ASSERT_TRUE(Gradient(c.width, c.height)->SaveBmp(bmpPath.c_str()));
        Bytes bytes = ReadFileBytes(bmpPath);
        bytes.resize(c.keptBytes);
        WriteBytes(bmpPath, bytes);

        // The reference is the cut file as the reader loads it, so the step and the reader must
        // agree on every missing byte.
        FBitmap loaded;
        ASSERT_TRUE(loaded.LoadBmp(bmpPath.c_str()));
        std::string jpegPath;
        ASSERT_TRUE(ConvertBmpToJpeg(bmpPath.c_str(), &jpegPath));
        EXPECT_EQ(ReadFileBytes(jpegPath), ExpectedJpeg(loaded)) << c.width << "x" << c.height;
        // Data encoded ahead from the whole picture does not serve the file.
        const PreparedJpeg whole = EncodeJpeg(*Gradient(c.width, c.height));
        // The written flag is not passed, so the step has to compare the bitmap with the prepared
        // picture. It finds the cut and encodes what the file holds.
        ASSERT_TRUE(ConvertBmpToJpeg(bmpPath.c_str(), &jpegPath, {&whole}));
        EXPECT_EQ(ReadFileBytes(jpegPath), ExpectedJpeg(loaded)) << c.width << "x" << c.height;
    }
}

// Encoding from the raster writes what encoding the bitmap file writes,
// whether the step reads the bitmap again or takes the caller's word that it
// was just written from that picture; the bitmap is FBitmap's own.
TEST(JpegStepsTest, EncodingAheadWritesTheSameFiles)
{
    TempDir dir;
    for (const auto& [width, height] : {std::pair{1, 1}, std::pair{37, 23}, std::pair{300, 700}}) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        const auto image = Gradient(width, height);
        const PreparedJpeg prepared = EncodeJpeg(*image);
        EXPECT_TRUE(prepared.encoded);
        EXPECT_EQ(prepared.data, ExpectedJpeg(*image));
        std::vector<unsigned char> rgb;
        for (int32_t i = 0; i < width * height; ++i) {
            rgb.insert(rgb.end(), {image->pixels[i].red, image->pixels[i].green, image->pixels[i].blue});
        }
        // The same picture as packed RGB bytes, without alpha, must give the same JPEG data as the
        // raster.
        EXPECT_EQ(EncodeJpegRgbRows(rgb.data(), width, height).data, prepared.data);
        ASSERT_TRUE(image->SaveBmp(dir.File("expected.bmp").c_str()));
        // False lets the step read the bitmap back; true tells it that the bitmap was just written
        // from this picture. The prepared data must be used both ways, which wrotePrepared
        // reports.
        for (bool written : {false, true}) {
            std::string jpegPath;
            bool wrotePrepared = false;
            ASSERT_TRUE(image->Save(dir.File("frame.bmp").c_str()));
            ASSERT_TRUE(ConvertBmpToJpeg(dir.File("frame.bmp").c_str(), &jpegPath, {&prepared, written, &wrotePrepared}));
            EXPECT_TRUE(wrotePrepared);
            EXPECT_EQ(jpegPath, dir.File("frame.jpg"));
            EXPECT_EQ(ReadFileBytes(jpegPath), prepared.data);
            // The bitmap written by Save must equal the one written by SaveBmp and must survive
            // the conversion.
            EXPECT_EQ(ReadFileBytes(dir.File("frame.bmp")), ReadFileBytes(dir.File("expected.bmp")));
        }
    }
    // A bitmap that cannot be written: the writer's and the step's messages.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const std::string missing = dir.File("missing/frame.bmp");
    const auto image = Gradient(4, 4);
    const PreparedJpeg prepared = EncodeJpeg(*image);
    const bool saved = image->Save(missing.c_str());
    EXPECT_FALSE(saved);
    // The failed save is passed on as the written flag, so the step may not rely on the prepared
    // data and must report the missing file itself. A null path pointer means that the caller does
    // not want the JPEG's name.
    EXPECT_FALSE(ConvertBmpToJpeg(missing.c_str(), nullptr, {&prepared, saved}));
    // The bitmap message ends without a newline and may still sit in the buffer, so it is flushed
    // before the captured text is read.
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Cannot create bitmap file " + missing + "!");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "JPEG encoding of " + missing + " failed: the file cannot be opened\n");
}

// The raster given is the one the BMP file reads as, alpha aside.
void ExpectRasterOfBmp(const FBitmap& got, const std::string& bmpPath, uint8_t alpha)
{
    FBitmap loaded;
    ASSERT_TRUE(loaded.LoadBmp(bmpPath.c_str()));
    // The sizes must agree before the loop, which uses one index for both rasters.
    ASSERT_EQ(got.width, loaded.width);
    ASSERT_EQ(got.height, loaded.height);
    const size_t count = static_cast<size_t>(got.width) * static_cast<size_t>(got.height);
    // Differing pixels are counted, so a wrong raster gives one failure and not one for each
    // pixel.
    size_t differing = 0;
    for (size_t i = 0; i < count; ++i) {
        const FPixel& a = got.pixels[i];
        const FPixel& b = loaded.pixels[i];
        // Alpha is compared with the caller's value and not with the loaded one, because it
        // depends on how the raster was made: 0 when the step decodes the file itself, 255 when
        // rows decoded ahead are used.
        differing += a.blue != b.blue || a.green != b.green || a.red != b.red || a.alpha != alpha;
    }
    EXPECT_EQ(differing, 0u);
}

// The raster a decoding step gives, decoded ahead or not, is the one the
// reader loads from the bitmap it wrote, and the bitmap is the step's own.
// Rows decoded ahead serve only while the JPEG file holds the bytes decoded,
// whether decoded from the file or from bytes in memory.
TEST(JpegStepsTest, DecodingAheadWritesTheSameFilesWhileTheFileIsUnchanged)
{
    TempDir dir;
    const std::string jpegPath = dir.File("0000001f.jpg");
    const std::string bmpPath = dir.File("0000001f.bmp");
    for (const auto& [width, height] : {std::pair{1, 1}, std::pair{37, 23}, std::pair{300, 700}}) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        ASSERT_TRUE(Gradient(width, height)->SaveBmp(bmpPath.c_str()));
        ASSERT_TRUE(ConvertBmpToJpeg(bmpPath.c_str(), nullptr));
        const Bytes expectedBmp = ExpectedBmp(jpegPath, dir.File("scratch.bmp"));

        FBitmap decoded;
        ASSERT_TRUE(ConvertJpegToBmp(jpegPath.c_str(), bmpPath.c_str(), {&decoded}));
        EXPECT_EQ(ReadFileBytes(bmpPath), expectedBmp);
        ExpectRasterOfBmp(decoded, bmpPath, 0);

        DecodedJpeg ahead = DecodeJpegFile(jpegPath.c_str());
        ASSERT_TRUE(ahead.decoded);
        FBitmap fromAhead;
        ASSERT_TRUE(ConvertJpegToBmp(jpegPath.c_str(), bmpPath.c_str(), {&fromAhead, &ahead}));
        // The step clears this flag when it uses the rows, so the flag tells which path was taken.
        // The same object cannot serve a second conversion.
        EXPECT_FALSE(ahead.decoded) << "the rows decoded ahead served";
        EXPECT_EQ(ReadFileBytes(bmpPath), expectedBmp);
        ExpectRasterOfBmp(fromAhead, bmpPath, 255);
    }

    // The file rewritten after the decoding ahead with other bytes of the
    // same length (a step of its first quantisation table changed): the
    // step decodes it again.
    DecodedJpeg stale = DecodeJpegFile(jpegPath.c_str());
    ASSERT_TRUE(stale.decoded);
    Bytes other = ReadFileBytes(jpegPath);
    size_t table = 0;
    // Looks for the marker 0xff 0xdb, which opens a quantisation table segment. Two length bytes
    // and one table descriptor follow it, so the first step value is at offset 5.
    while (table + 6 < other.size() && !(other[table] == 0xff && other[table + 1] == 0xdb)) {
        ++table;
    }
    ASSERT_LT(table + 6, other.size());
    // The file keeps its length and stays decodable, but its colours change. A check of the length
    // alone would wrongly accept the rows decoded earlier.
    other[table + 5] = static_cast<unsigned char>(other[table + 5] + 7);
    WriteBytes(jpegPath, other);
    FBitmap fresh;
    ASSERT_TRUE(ConvertJpegToBmp(jpegPath.c_str(), bmpPath.c_str(), {&fresh, &stale}));
    // The flag is still set, which shows that the step left the stale rows alone; the alpha of 0
    // below confirms that it decoded the file.
    EXPECT_TRUE(stale.decoded) << "the rows decoded ahead did not serve";
    EXPECT_EQ(ReadFileBytes(bmpPath), ExpectedBmp(jpegPath, dir.File("scratch.bmp")));
    ExpectRasterOfBmp(fresh, bmpPath, 0);
}

// Nothing to decode: no rows, no message.
TEST(JpegStepsTest, DecodingAheadWithoutADecodableFileGivesNoRowsAndNoMessage)
{
    TempDir dir;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // Decoding ahead stays silent on a missing or broken file, unlike ConvertJpegToBmp, which
    // prints a line for the same input.
    EXPECT_FALSE(DecodeJpegFile(dir.File("missing.jpg").c_str()).decoded);
    WriteFileText(dir.File("broken.jpg"), "not a JPEG file");
    EXPECT_FALSE(DecodeJpegFile(dir.File("broken.jpg").c_str()).decoded);
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(JpegStepsTest, GreyJpegGivesGreyInAllThreeColours)
{
    TempDir dir;
    const std::string jpegPath = dir.File("grey.jpg");
    JpegPicture grey{6, 4, 1, {}};
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 6; ++x) {
            // The largest sample is 30 * 5 + 10 * 3 = 180, so no value wraps.
            grey.samples.push_back(static_cast<unsigned char>(30 * x + 10 * y));
        }
    }
    WriteBytes(jpegPath, ReferenceEncode(grey, JCS_GRAYSCALE));
    ASSERT_TRUE(ConvertJpegToBmp(jpegPath.c_str(), dir.File("grey.bmp").c_str()));
    FBitmap image;
    ASSERT_TRUE(image.LoadBmp(dir.File("grey.bmp").c_str()));
    ASSERT_EQ(image.width, 6);
    ASSERT_EQ(image.height, 4);
    for (int i = 0; i < 24; ++i) {
        EXPECT_EQ(image.pixels[i].red, image.pixels[i].green);
        EXPECT_EQ(image.pixels[i].red, image.pixels[i].blue);
        // The index is turned back into a position: i = 14 is x = 2, y = 2 and expects about 80.
        // The three channels must be exactly equal, while the level itself may be off by 4 from
        // the JPEG loss.
        EXPECT_NEAR(image.pixels[i].red, 30 * (i % 6) + 10 * (i / 6), 4) << "pixel " << i;
    }
}

// A failed step prints one line on standard error naming the file, nothing
// on standard output, and returns false.
struct StepFailure {
    const char* name;
    bool ok;
    std::string err;
    std::string out;
};

// Runs the step with both streams captured and collects its result and output. The checks come
// later, in ExpectOneLineNaming, so their own messages are not swallowed by the capture.
template <typename Step>
StepFailure RunFailing(const char* name, Step step)
{
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    const bool ok = step();
    std::string out = testing::internal::GetCapturedStdout();
    return {name, ok, testing::internal::GetCapturedStderr(), out};
}

void ExpectOneLineNaming(const StepFailure& failure, const std::string& lead, const char* reason)
{
    EXPECT_FALSE(failure.ok) << failure.name;
    EXPECT_EQ(failure.out, "") << failure.name;
    // rfind with position 0 matches only at the start, so this requires the line to begin with the
    // lead.
    EXPECT_EQ(failure.err.rfind(lead, 0), 0u) << failure.name << ": " << failure.err;
    EXPECT_NE(failure.err.find(reason), std::string::npos) << failure.name << ": " << failure.err;
    // An empty text would make size() - 1 below wrap round, so the function stops here.
    ASSERT_FALSE(failure.err.empty()) << failure.name;
    // The first newline must also be the last character, which rules out both a second line and a
    // missing line end.
    EXPECT_EQ(failure.err.find('\n'), failure.err.size() - 1) << failure.name << ": " << failure.err;
}

TEST(JpegStepsTest, BmpToJpegFailures)
{
    TempDir dir;
    // Builds a bitmap from the header fields that matter here: the pixel data offset at 10, width
    // at 18, height at 22 and bits per pixel at 28. The rest stays zero. A height of -2 is stored
    // in two's complement and must read back as -2.
    auto bmpWith = [&](const char* name, int32_t width, int32_t height, uint16_t bits) {
        Bytes bytes(54 + 64, 0);
        WriteLe32(bytes.data() + 10, 54);
        WriteLe32(bytes.data() + 18, static_cast<uint32_t>(width));
        WriteLe32(bytes.data() + 22, static_cast<uint32_t>(height));
        WriteLe16(bytes.data() + 28, bits);
        WriteBytes(dir.File(name), bytes);
        return dir.File(name);
    };
    struct Case {
        std::string bmpPath;
        const char* reason;
    };
    ASSERT_TRUE(Gradient(2, 2)->SaveBmp(dir.File("blocked.bmp").c_str()));
    // A directory takes the name of the JPEG, so the valid bitmap can be read but its output file
    // cannot be created.
    ASSERT_TRUE(std::filesystem::create_directory(dir.File("blocked.jpg").c_str()));
    // The sizes must be refused from the header alone: the huge bitmap holds only 64 bytes of
    // pixel data, and a short file by itself is no error, since missing bytes read as zero.
    const Case cases[] = {
        {dir.File("missing.bmp"), "cannot be opened"}, {bmpWith("eight.bmp", 2, 2, 8), "24-bit"},
        {bmpWith("zerowidth.bmp", 0, 2, 24), "0x2"},   {bmpWith("zeroheight.bmp", 2, 0, 24), "2x0"},
        {bmpWith("topdown.bmp", 2, -2, 24), "2x-2"},   {bmpWith("huge.bmp", 20000, 20000, 24), "20000x20000"},
        {dir.File("blocked.bmp"), "cannot create"},
    };
    for (const Case& c : cases) {
        std::string jpegPath = "untouched";
        const StepFailure failure =
            RunFailing(c.bmpPath.c_str(), [&] { return ConvertBmpToJpeg(c.bmpPath.c_str(), &jpegPath); });
        ExpectOneLineNaming(failure, "JPEG encoding of " + c.bmpPath + " failed: ", c.reason);
        // A failed step must leave the caller's path as it was.
        EXPECT_EQ(jpegPath, "untouched");
    }
}

TEST(JpegStepsTest, JpegToBmpFailures)
{
    TempDir dir;
    WriteFileText(dir.File("text.jpg"), "this is not a JPEG file");
    WriteFileText(dir.File("empty.jpg"), "");
    // A real file whose frame header claims 20000 x 20000.
    ASSERT_TRUE(Gradient(8, 8)->SaveBmp(dir.File("small.bmp").c_str()));
    std::string smallJpeg;
    ASSERT_TRUE(ConvertBmpToJpeg(dir.File("small.bmp").c_str(), &smallJpeg));
    Bytes huge = ReadFileBytes(smallJpeg);
    // Finds the baseline frame header, marker 0xff 0xc0. After two length bytes and the precision
    // come the height at offset 5 and the width at offset 7, high byte first; 20000 is stored as
    // 78 and 32 (78 * 256 + 32). The search starts at 2, after the start-of-image marker.
    for (size_t i = 2; i + 9 < huge.size(); ++i) {
        if (huge[i] == 0xff && huge[i + 1] == 0xc0) {
            huge[i + 5] = 20000 >> 8;
            huge[i + 6] = 20000 & 0xff;
            huge[i + 7] = 20000 >> 8;
            huge[i + 8] = 20000 & 0xff;
            break;
        }
    }
    WriteBytes(dir.File("huge.jpg"), huge);

    struct Case {
        std::string jpegPath;
        std::string bmpPath;
        const char* reason;
    };
    // The reasons for the text file and the empty file are libjpeg's own messages, passed on in
    // the step's line. In the last case the JPEG is sound and only the target directory is
    // missing.
    const Case cases[] = {
        {dir.File("missing.jpg"), dir.File("a.bmp"), "cannot be opened"},
        {dir.File("text.jpg"), dir.File("b.bmp"), "Not a JPEG file"},
        {dir.File("empty.jpg"), dir.File("c.bmp"), "Empty input file"},
        {dir.File("huge.jpg"), dir.File("d.bmp"), "20000x20000"},
        {smallJpeg, dir.File("no/such/dir/e.bmp"), "cannot create"},
    };
    for (const Case& c : cases) {
        const StepFailure failure = RunFailing(
            c.jpegPath.c_str(), [&] { return ConvertJpegToBmp(c.jpegPath.c_str(), c.bmpPath.c_str()); });
        ExpectOneLineNaming(failure, "JPEG decoding of " + c.jpegPath + " failed: ", c.reason);
        // No failure may leave a bitmap behind, not even an empty one.
        EXPECT_FALSE(FileExists(c.bmpPath)) << c.jpegPath;
    }
}

}  // namespace
