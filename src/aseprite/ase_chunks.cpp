/*
 * Parses layer, tag and cel chunks through a cursor that remembers failure. Once a read runs past
 * the end, later reads yield zeros or empty strings and leave the position alone, so a chunk
 * reader can take its fields in file order and test `failed` afterwards. Cel pixels come last in
 * their chunk and are taken, raw or inflated, only after their number has been charged to the
 * caller's pixel allowance.
 */
#include "aseprite/ase_chunks.h"

#include <libdeflate.h>

#include <memory>

#include "common/le.h"

namespace {

struct DecompressorFree {
    void operator()(libdeflate_decompressor* decompressor) const { libdeflate_free_decompressor(decompressor); }
};

bool Fail(std::string* error, const std::string& why)
{
    *error = why;
    return false;
}

// The pixels of an image cel: stored as they are, or a zlib stream that
// must inflate to exactly their size.
bool ReadCelPixels(AseCursor* cursor, bool compressed, size_t bytes, AseCel* cel, std::string* error)
{
    const unsigned char* from = cursor->data + cursor->at;
    const size_t present = cursor->size - cursor->at;
    // Pixels are the last thing in a cel chunk, so the whole rest of the data counts as read, even
    // when the raw pixels or the stream end before it.
    cursor->at = cursor->size;
    if (!compressed) {
        if (present < bytes) {
            return Fail(error, "a cel's pixels end early");
        }
        cel->pixels.assign(from, from + bytes);
        return true;
    }
    std::unique_ptr<libdeflate_decompressor, DecompressorFree> decompressor(libdeflate_alloc_decompressor());
    if (!decompressor) {
        return Fail(error, "no memory to inflate a cel");
    }
    cel->pixels.resize(bytes);
    size_t in = 0;
    size_t out = 0;
    const libdeflate_result result = libdeflate_zlib_decompress_ex(decompressor.get(), from, present,
                                                                    cel->pixels.data(), bytes, &in, &out);
    // With a place given for the output size, libdeflate reports success for a stream that
    // inflates to less than the buffer, so `out` has to be compared too; a longer stream fails for
    // want of room.
    if (result != LIBDEFLATE_SUCCESS || out != bytes) {
        cel->pixels.clear();
        return Fail(error, "a cel's zlib stream is damaged or does not hold its pixels");
    }
    return true;
}

// The next `count` bytes, passed; null, the cursor failed, when fewer remain.
const unsigned char* TakeAseBytes(AseCursor* cursor, size_t count)
{
    if (!cursor->Has(count)) {
        cursor->failed = true;
        return nullptr;
    }
    cursor->at += count;
    return cursor->data + cursor->at - count;
}

}  // namespace

uint8_t ReadAseByte(AseCursor* cursor)
{
    const unsigned char* field = TakeAseBytes(cursor, 1);
    return field == nullptr ? 0 : field[0];
}

uint16_t ReadAseWord(AseCursor* cursor)
{
    const unsigned char* field = TakeAseBytes(cursor, 2);
    return field == nullptr ? 0 : ReadLe16(field);
}

uint32_t ReadAseDword(AseCursor* cursor)
{
    const unsigned char* field = TakeAseBytes(cursor, 4);
    return field == nullptr ? 0 : ReadLe32(field);
}

void SkipAseBytes(AseCursor* cursor, size_t count)
{
    TakeAseBytes(cursor, count);
}

std::string ReadAseString(AseCursor* cursor)
{
    const uint16_t length = ReadAseWord(cursor);
    // When the length word itself could not be read, `failed` makes Has(0) false, so this also
    // catches that case.
    if (!cursor->Has(length)) {
        cursor->failed = true;
        return {};
    }
    const char* from = reinterpret_cast<const char*>(cursor->data + cursor->at);
    cursor->at += length;
    return std::string(from, length);
}

bool ReadLayerChunk(AseCursor* cursor, AseLayer* layer, std::string* error)
{
    layer->flags = ReadAseWord(cursor);
    layer->type = ReadAseWord(cursor);
    layer->childLevel = ReadAseWord(cursor);
    SkipAseBytes(cursor, 4);  // the default width and height, which mean nothing
    layer->blendMode = ReadAseWord(cursor);
    layer->opacity = ReadAseByte(cursor);
    SkipAseBytes(cursor, 3);
    layer->name = ReadAseString(cursor);
    return !cursor->failed || Fail(error, "a layer chunk ends early");
}

bool ReadTagsChunk(AseCursor* cursor, std::vector<AseTag>* tags, std::string* error)
{
    const uint16_t count = ReadAseWord(cursor);
    SkipAseBytes(cursor, 8);
    // Testing `failed` each round keeps a large count in a short chunk from adding a tag for every
    // missing entry.
    for (uint16_t i = 0; i < count && !cursor->failed; ++i) {
        AseTag tag;
        tag.from = ReadAseWord(cursor);
        tag.to = ReadAseWord(cursor);
        tag.direction = ReadAseByte(cursor);
        tag.repeat = ReadAseWord(cursor);
        SkipAseBytes(cursor, 6 + 3 + 1);  // reserved, the old colour, the extra byte
        tag.name = ReadAseString(cursor);
        tags->push_back(std::move(tag));
    }
    return !cursor->failed || Fail(error, "a tags chunk ends early");
}

bool ReadCelChunk(AseCursor* cursor, uint16_t depth, int64_t* pixelsLeft, AseCel* cel, std::string* error)
{
    cel->layer = ReadAseWord(cursor);
    // Cels may start left of or above the picture: the word 0xFFFE becomes -2.
    cel->x = static_cast<int16_t>(ReadAseWord(cursor));
    cel->y = static_cast<int16_t>(ReadAseWord(cursor));
    cel->opacity = ReadAseByte(cursor);
    cel->type = ReadAseWord(cursor);
    SkipAseBytes(cursor, 2 + 5);  // the z-index, reserved
    // A linked cel's data ends with the frame number, so its size and pixels stay at their
    // defaults.
    if (cel->type == kAseLinkedCel) {
        cel->linkedFrame = ReadAseWord(cursor);
        return !cursor->failed || Fail(error, "a linked cel ends early");
    }
    cel->width = ReadAseWord(cursor);
    cel->height = ReadAseWord(cursor);
    if (cursor->failed) {
        return Fail(error, "a cel chunk ends early");
    }
    if (cel->type == kAseTilemapCel) {
        cursor->at = cursor->size;  // the tiles are not needed
        return true;
    }
    if (cel->type != kAseRawCel && cel->type != kAseCompressedCel) {
        return Fail(error, "a cel of unknown type " + std::to_string(cel->type));
    }
    // Two 16-bit sides can multiply to more than a 32-bit int holds. The allowance is checked
    // before the pixels are allocated, since a tiny zlib stream may claim a huge picture; at 32
    // bits, a cel of 100 x 50 takes 5000 from it and asks for 20000 bytes.
    const int64_t pixels = int64_t{cel->width} * cel->height;
    if (pixels > *pixelsLeft) {
        return Fail(error, "the cels hold more pixels than the reader takes");
    }
    *pixelsLeft -= pixels;
    return ReadCelPixels(cursor, cel->type == kAseCompressedCel, static_cast<size_t>(pixels) * (depth / 8), cel, error);
}
