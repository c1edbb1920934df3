// The .aseprite reader on files built byte by byte here: what a file says is
// read back, a linked cel shows the cel it links to, and a damaged or hostile
// file is refused with a reason, never read out of bounds (the sanitizer
// builds run these cases too).
#include <gtest/gtest.h>

#include <libdeflate.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "aseprite/ase_pixels.h"
#include "aseprite/ase_reader.h"
#include "common/le.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Strings are stored as a 16-bit byte count followed by the bytes, with no terminator. A name
// above 65535 bytes would have its count cut by the cast.
void Text(Bytes* out, const std::string& text)
{
    AppendLe16(out, static_cast<uint16_t>(text.size()));
    out->insert(out->end(), text.begin(), text.end());
}

// The stored size counts the chunk's own 6-byte head, 4 for the size and 2 for the type: the layer
// "body" has 22 bytes of data and so states 28.
Bytes Chunk(uint16_t type, const Bytes& data)
{
    Bytes chunk;
    AppendLe32(&chunk, static_cast<uint32_t>(data.size() + 6));
    AppendLe16(&chunk, type);
    chunk.insert(chunk.end(), data.begin(), data.end());
    return chunk;
}

// The file and each frame: a head of `head` bytes that begins with the whole
// size, the magic number and the count of the parts that follow it.
Bytes Block(size_t head, uint16_t magic, const std::vector<Bytes>& parts)
{
    Bytes block(head, 0);
    for (const Bytes& part : parts) {
        block.insert(block.end(), part.begin(), part.end());
    }
    // Written after the parts are in, because the size covers the head and everything behind it.
    // The head must have room for these 8 bytes.
    WriteLe32(block.data(), static_cast<uint32_t>(block.size()));
    WriteLe16(block.data() + 4, magic);
    WriteLe16(block.data() + 6, static_cast<uint16_t>(parts.size()));
    return block;
}

// Block puts the chunk count at offset 6. The four bytes at offset 12 stay zero here, and one of
// the damage cases below overwrites them.
Bytes Frame(uint16_t duration, const std::vector<Bytes>& chunks)
{
    Bytes frame = Block(16, 0xF1FA, chunks);
    WriteLe16(frame.data() + 8, duration);
    return frame;
}

Bytes File(uint16_t width, uint16_t height, const std::vector<Bytes>& frames)
{
    Bytes file = Block(128, 0xA5E0, frames);
    WriteLe16(file.data() + 8, width);
    WriteLe16(file.data() + 10, height);
    // 32 bits per pixel, matching the four bytes per pixel that ImageCel packs.
    WriteLe16(file.data() + 12, 32);
    return file;
}

// The fixed fields take 16 bytes, so the name's length sits at data offset 16, where a damage case
// patches it. The opacity of 200 is read back by the first test.
Bytes Layer(const std::string& name)
{
    Bytes data;
    AppendLe16(&data, 3);
    AppendLe16(&data, 0);
    AppendLe16(&data, 0);
    AppendLe32(&data, 0);
    AppendLe16(&data, 0);
    data.push_back(200);
    data.resize(data.size() + 3, 0);
    Text(&data, name);
    return Chunk(0x2004, data);
}

// Always 16 bytes, with the cel type at offset 7; the damage cases count on both. A negative
// position is stored in two's complement, so -1 becomes 0xFFFF.
Bytes CelHead(int16_t x, int16_t y, uint16_t type)
{
    Bytes data;
    AppendLe16(&data, 0);
    AppendLe16(&data, static_cast<uint16_t>(x));
    AppendLe16(&data, static_cast<uint16_t>(y));
    data.push_back(255);
    AppendLe16(&data, type);
    data.resize(data.size() + 7, 0);
    return data;
}

// A compressed image cel of width x height RGBA pixels.
Bytes ImageCel(int16_t x, int16_t y, uint16_t width, uint16_t height, const Bytes& rgba)
{
    Bytes data = CelHead(x, y, 2);
    AppendLe16(&data, width);
    AppendLe16(&data, height);
    libdeflate_compressor* compressor = libdeflate_alloc_compressor(6);
    // The buffer starts at the worst-case size, so the compressor has room, and is then cut to the
    // length actually produced. The stream begins at data offset 20, after the head and the two
    // sizes.
    Bytes packed(libdeflate_zlib_compress_bound(compressor, rgba.size()));
    packed.resize(libdeflate_zlib_compress(compressor, rgba.data(), rgba.size(), packed.data(), packed.size()));
    libdeflate_free_compressor(compressor);
    data.insert(data.end(), packed.begin(), packed.end());
    return Chunk(0x2005, data);
}

// The position in the head is left at 0, 0, so a reader that took it from the link rather than
// from the cel it names would fail the first test. Frames count from 0.
Bytes LinkedCel(uint16_t frame)
{
    Bytes data = CelHead(0, 0, 1);
    AppendLe16(&data, frame);
    return Chunk(0x2005, data);
}

Bytes Tags(const std::string& name, uint16_t from, uint16_t to)
{
    Bytes data;
    AppendLe16(&data, 1);
    data.resize(data.size() + 8, 0);
    AppendLe16(&data, from);
    AppendLe16(&data, to);
    data.push_back(2);
    AppendLe16(&data, 3);
    data.resize(data.size() + 10, 0);
    Text(&data, name);
    return Chunk(0x2018, data);
}

// No byte is zero, which lets the placement test tell copied bytes from untouched ones by counting
// those that are not zero.
const Bytes kPixels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};  // 3 x 1

// Two frames: a 3 x 1 cel at (1, 2), then a cel linked to it.
Bytes TwoFrames()
{
    return File(5, 4, {Frame(120, {Layer("body"), ImageCel(1, 2, 3, 1, kPixels), Tags("idle", 0, 1)}),
                       Frame(80, {LinkedCel(0)})});
}

TEST(AseReader, ReadsLayersCelsTagsAndDurations)
{
    const Bytes file = TwoFrames();
    AseFile read;
    std::string error;
    ASSERT_TRUE(ReadAseFile(file.data(), file.size(), 100, &read, &error)) << error;
    EXPECT_EQ(read.width, 5);
    EXPECT_EQ(read.height, 4);
    ASSERT_EQ(read.layers.size(), 1U);
    EXPECT_EQ(read.layers[0].name, "body");
    EXPECT_EQ(read.layers[0].opacity, 200);
    ASSERT_EQ(read.tags.size(), 1U);
    EXPECT_EQ(read.tags[0].name, "idle");
    EXPECT_EQ(read.tags[0].to, 1);
    EXPECT_EQ(read.tags[0].direction, 2);
    EXPECT_EQ(read.tags[0].repeat, 3);
    ASSERT_EQ(read.frames.size(), 2U);
    EXPECT_EQ(read.frames[0].duration, 120);
    EXPECT_EQ(read.frames[1].duration, 80);
    // Frame 1 holds nothing but the link, yet must give the position and pixels of frame 0's cel.
    for (size_t frame : {0, 1}) {
        const AseCel* cel = ShownCel(read, frame, 0);
        ASSERT_NE(cel, nullptr);
        EXPECT_EQ(cel->x, 1);
        EXPECT_EQ(cel->y, 2);
        EXPECT_TRUE(cel->pixels == kPixels);
    }
    // The file has one layer, so layer 1 has no cel to show.
    EXPECT_EQ(ShownCel(read, 0, 1), nullptr);
}

TEST(AseReader, RefusesDamagedAndHostileFiles)
{
    struct DamageCase {
        const char* name;
        Bytes file;
        int64_t maxPixels;
    };
    const Bytes good = TwoFrames();
    // Overwrites bytes in a copy without changing its length, so a case differs from the good file
    // in the patched field alone. The patch must fit inside the file.
    auto patched = [&good](size_t at, const Bytes& bytes) {
        Bytes file = good;
        std::memcpy(file.data() + at, bytes.data(), bytes.size());
        return file;
    };
    const size_t frame = 128;
    const size_t layerChunk = frame + 16;
    // The layer chunk starts at 128 + 16 = 144 and states 28 bytes, so the cel chunk starts at
    // 172. Within a chunk, data offsets begin 6 bytes in.
    const size_t celChunk = layerChunk + ReadLe32(good.data() + layerChunk);
    // Each case should fail for its own reason, so the pixel budget is normally ample. The
    // enlarged cel claims 255 x 255 = 65025 pixels and gets a budget of 1 << 20, leaving the short
    // stream as the fault; the budget case keeps the good file and allows 2 pixels for a cel of 3.
    const DamageCase cases[] = {
        {"header_cut_short", Bytes(good.begin(), good.begin() + 100), 100},
        {"not_the_magic_number", patched(4, {0x00, 0x00}), 100},
        {"colour_depth_unknown", patched(12, {24, 0}), 100},
        {"more_frames_than_present", patched(6, {3, 0}), 100},
        {"frame_cut_short", Bytes(good.begin(), good.end() - 3), 100},
        {"frame_size_past_the_end", patched(frame, {0xff, 0xff, 0xff, 0x7f}), 100},
        {"frame_magic_wrong", patched(frame + 4, {0, 0}), 100},
        {"more_chunks_than_the_frame_holds", patched(frame + 12, {0xff, 0xff, 0, 0}), 100},
        {"chunk_size_past_the_frame", patched(layerChunk, {0xff, 0xff, 0, 0}), 100},
        {"chunk_size_below_its_head", patched(layerChunk, {2, 0, 0, 0}), 100},
        {"layer_name_past_its_chunk", patched(layerChunk + 6 + 16, {0xff, 0xff}), 100},
        {"cel_larger_than_its_stream", patched(celChunk + 6 + 16, {0xff, 0x00, 0xff, 0x00}), 1 << 20},
        {"cel_over_the_pixel_budget", good, 2},
        {"cel_stream_damaged", patched(celChunk + 6 + 20 + 2, {0xff, 0xff, 0xff, 0xff}), 100},
        {"cel_of_unknown_type", patched(celChunk + 6 + 7, {9, 0}), 100},
    };
    for (const DamageCase& test : cases) {
        SCOPED_TRACE(test.name);
        AseFile read;
        std::string error;
        EXPECT_FALSE(ReadAseFile(test.file.data(), test.file.size(), test.maxPixels, &read, &error));
        EXPECT_FALSE(error.empty());
    }
}

// A link that leads nowhere does not make the file unreadable: ReadAseFile accepts it, and
// ShownCel answers with null.
TEST(AseReader, LinksThatDoNotLeadBackShowNothing)
{
    const Bytes file = File(2, 2, {Frame(100, {Layer("a"), LinkedCel(0)}), Frame(100, {LinkedCel(5)})});
    AseFile read;
    std::string error;
    ASSERT_TRUE(ReadAseFile(file.data(), file.size(), 100, &read, &error)) << error;
    // A cel linked to its own frame, one linked to a frame past the last,
    // and a frame the file does not have.
    for (size_t frame : {0, 1, 7}) {
        EXPECT_EQ(ShownCel(read, frame, 0), nullptr) << frame;
    }
}

// A cel put back in place on the frame, clipped where it reaches past it.
TEST(AseReader, LayerPixelsPutTheCelInPlace)
{
    struct PlaceCase {
        const char* name;
        int16_t x;
        int16_t y;
        std::vector<int> columns;  // the cel's column shown in each column of row `row`, -1 none
        int row;
    };
    // With x = -1 the cel's column 0 falls left of the frame, so columns 1 and 2 appear at frame
    // columns 0 and 1. With y = 4 the cel lies just under the last row, 3.
    const PlaceCase cases[] = {
        {"inside", 1, 2, {-1, 0, 1, 2, -1}, 2},
        {"past_the_left", -1, 0, {1, 2, -1, -1, -1}, 0},
        {"past_the_right", 3, 3, {-1, -1, -1, 0, 1}, 3},
        {"below", 0, 4, {-1, -1, -1, -1, -1}, 3},
        {"far_left", -300, 0, {-1, -1, -1, -1, -1}, 0},
    };
    for (const PlaceCase& test : cases) {
        SCOPED_TRACE(test.name);
        const Bytes bytes = File(5, 4, {Frame(100, {Layer("a"), ImageCel(test.x, test.y, 3, 1, kPixels)})});
        AseFile file;
        std::string error;
        ASSERT_TRUE(ReadAseFile(bytes.data(), bytes.size(), 100, &file, &error)) << error;
        std::vector<unsigned char> rgba;
        const char* why = nullptr;
        ASSERT_TRUE(LayerPixels(file, 0, 0, 5, 4, &rgba, &why));
        // 5 x 4 pixels of 4 bytes: the result covers the whole frame, not just the cel.
        ASSERT_EQ(rgba.size(), 80U);
        size_t shown = 0;
        for (int x = 0; x < 5; ++x) {
            // Rows are stored one after another, 5 pixels each: row 2, column 1 begins at byte 4 *
            // (2 * 5 + 1) = 44.
            const unsigned char* pixel = rgba.data() + 4 * (test.row * 5 + x);
            const int column = test.columns[static_cast<size_t>(x)];
            // Uncovered pixels must be four zero bytes. Cel column 2 stands for bytes 8 to 11 of
            // kPixels, which are 9, 10, 11, 12.
            const Bytes expected = column < 0 ? Bytes(4, 0) : Bytes(kPixels.begin() + 4 * column, kPixels.begin() + 4 * column + 4);
            EXPECT_TRUE(Bytes(pixel, pixel + 4) == expected) << x;
            // Counts the covered pixels for the check after the loop: "inside" shows 3, so exactly
            // 12 bytes of the whole frame may be nonzero.
            shown += column >= 0 ? 1 : 0;
        }
        // Nothing beyond the row.
        EXPECT_EQ(static_cast<size_t>(std::count_if(rgba.begin(), rgba.end(), [](unsigned char c) { return c != 0; })),
                  4 * shown);
    }
}

}  // namespace
