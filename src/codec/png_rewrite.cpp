// The original's samples are read with libpng, which reports errors by
// longjmp to the last setjmp, so every call into it runs inside one of the
// small C-style functions below; none of them holds a C++ object with a
// destructor across the jump.  Everything they use lives in RewriteState and
// in their callers.  The new file is written with the programs' own encoder
// (png_encode.h), the original's chunks copied into it as they are.

#include "codec/png_rewrite.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "codec/png_chunks.h"
#include "codec/png_decode.h"
#include "codec/png_encode.h"
#include "codec/png_memory_input.h"
#include "common/text_format.h"

namespace {

constexpr png_alloc_size_t kMaxChunkBytes = png_alloc_size_t{64} << 20;

struct RewriteState {
    PngMemoryInput input;
    png_structp read = nullptr;
    png_infop readInfo = nullptr;
    char message[256] = "";

    RewriteState(const RewriteState&) = delete;
    RewriteState& operator=(const RewriteState&) = delete;
    RewriteState(const unsigned char* bytes, size_t length) : input{bytes, length, 0} {}
    ~RewriteState()
    {
        if (read != nullptr) {
            png_destroy_read_struct(&read, readInfo != nullptr ? &readInfo : nullptr, nullptr);
        }
    }
};

[[noreturn]] void OnError(png_structp png, png_const_charp message)
{
    RewriteState* state = static_cast<RewriteState*>(png_get_error_ptr(png));
    CopyMessage(state->message, sizeof state->message, message);
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

// The whole file in its stored layout, every chunk libpng knows kept.
bool ReadStored(RewriteState* state)
{
    state->read = png_create_read_struct(PNG_LIBPNG_VER_STRING, state, OnError, OnWarning);
    if (state->read == nullptr || (state->readInfo = png_create_info_struct(state->read)) == nullptr) {
        CopyMessage(state->message, sizeof state->message, "out of memory");
        return false;
    }
    if (setjmp(png_jmpbuf(state->read))) {
        return false;
    }
    png_set_read_fn(state->read, &state->input, ReadPngMemory);
    png_set_user_limits(state->read, kPngMaxSide, kPngMaxSide);
    png_set_chunk_malloc_max(state->read, kMaxChunkBytes);
    png_read_info(state->read, state->readInfo);
    const uint64_t pixels =
        uint64_t{png_get_image_width(state->read, state->readInfo)} * png_get_image_height(state->read, state->readInfo);
    if (pixels > kPngMaxPixels) {
        png_error(state->read, "the picture is too large");
    }
    png_set_interlace_handling(state->read);
    png_read_update_info(state->read, state->readInfo);
    return true;
}

bool ReadStoredRows(RewriteState* state, png_bytepp rows)
{
    if (setjmp(png_jmpbuf(state->read))) {
        return false;
    }
    png_read_image(state->read, rows);
    png_read_end(state->read, state->readInfo);
    return true;
}

// The original's layout, as libpng read it.
struct Stored {
    uint32_t width = 0;
    uint32_t height = 0;
    PngLayoutName layout;
    int interlace = PNG_INTERLACE_NONE;
    png_colorp palette = nullptr;
    int paletteCount = 0;
    png_bytep paletteAlpha = nullptr;
    int paletteAlphaCount = 0;
    png_color_16p key = nullptr;  // tRNS of a grey or RGB picture
    size_t rowBytes = 0;
    std::unordered_map<uint32_t, int> paletteIndex;  // RGBA to the first index of that colour
};

Stored DescribeStored(const RewriteState& state)
{
    Stored stored;
    png_structp png = state.read;
    png_infop info = state.readInfo;
    stored.width = png_get_image_width(png, info);
    stored.height = png_get_image_height(png, info);
    stored.layout.colourType = png_get_color_type(png, info);
    stored.layout.bitDepth = png_get_bit_depth(png, info);
    stored.interlace = png_get_interlace_type(png, info);
    stored.rowBytes = png_get_rowbytes(png, info);
    png_get_PLTE(png, info, &stored.palette, &stored.paletteCount);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) {
        png_get_tRNS(png, info, &stored.paletteAlpha, &stored.paletteAlphaCount, &stored.key);
        if (stored.layout.colourType == PNG_COLOR_TYPE_PALETTE) {
            stored.key = nullptr;
        } else {
            stored.paletteAlpha = nullptr;
            stored.paletteAlphaCount = 0;
        }
    }
    if (stored.layout.colourType == PNG_COLOR_TYPE_PALETTE) {
        for (int i = stored.paletteCount - 1; i >= 0; --i) {
            const png_color& colour = stored.palette[i];
            const uint32_t alpha = i < stored.paletteAlphaCount ? stored.paletteAlpha[i] : 255;
            stored.paletteIndex[uint32_t{colour.red} | uint32_t{colour.green} << 8 | uint32_t{colour.blue} << 16 |
                                alpha << 24] = i;
        }
    }
    return stored;
}

int SampleCount(int colourType)
{
    switch (colourType) {
    case PNG_COLOR_TYPE_GRAY:
    case PNG_COLOR_TYPE_PALETTE:
        return 1;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        return 2;
    case PNG_COLOR_TYPE_RGB:
        return 3;
    default:
        return 4;
    }
}

// The stored sample that decodes to the 8-bit value v; false when none does.
bool StoredSample(int bitDepth, unsigned v, unsigned* sample)
{
    if (bitDepth == 16) {
        *sample = v * 257;
        return true;
    }
    const unsigned unit = 255 / ((1u << bitDepth) - 1);
    if (v % unit != 0) {
        return false;
    }
    *sample = v / unit;
    return true;
}

// With a tRNS colour, a pixel is transparent exactly when its samples are the
// key's: an opaque pixel must differ from it, a transparent one equal it.
bool KeyAllows(const Stored& stored, const unsigned* samples, unsigned alpha)
{
    if (stored.key == nullptr) {
        return alpha == 255;
    }
    const bool isKey = stored.layout.colourType == PNG_COLOR_TYPE_GRAY
                           ? samples[0] == stored.key->gray
                           : samples[0] == stored.key->red && samples[1] == stored.key->green &&
                                 samples[2] == stored.key->blue;
    return alpha == 255 ? !isKey : alpha == 0 && isKey;
}

// The stored samples of the 8-bit RGBA pixel p; false when the layout cannot
// hold it exactly.
bool FitPixel(const Stored& stored, const unsigned char* p, unsigned* samples)
{
    const int depth = stored.layout.bitDepth;
    switch (stored.layout.colourType) {
    case PNG_COLOR_TYPE_PALETTE: {
        const auto found = stored.paletteIndex.find(uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 |
                                                    uint32_t{p[3]} << 24);
        if (found == stored.paletteIndex.end()) {
            return false;
        }
        samples[0] = static_cast<unsigned>(found->second);
        return true;
    }
    case PNG_COLOR_TYPE_GRAY:
        return p[0] == p[1] && p[1] == p[2] && StoredSample(depth, p[0], &samples[0]) &&
               KeyAllows(stored, samples, p[3]);
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        return p[0] == p[1] && p[1] == p[2] && StoredSample(depth, p[0], &samples[0]) &&
               StoredSample(depth, p[3], &samples[1]);
    case PNG_COLOR_TYPE_RGB:
        for (int c = 0; c < 3; ++c) {
            StoredSample(depth, p[c], &samples[c]);
        }
        return KeyAllows(stored, samples, p[3]);
    default:
        for (int c = 0; c < 4; ++c) {
            StoredSample(depth, p[c], &samples[c]);
        }
        return true;
    }
}

bool AllChangedFit(const Stored& stored, const unsigned char* rgba, const unsigned char* changed)
{
    unsigned samples[4];
    const size_t pixels = size_t{stored.width} * stored.height;
    for (size_t i = 0; i < pixels; ++i) {
        if (changed[i] != 0 && !FitPixel(stored, rgba + 4 * i, samples)) {
            return false;
        }
    }
    return true;
}

void PutSample(unsigned char* row, int bitDepth, size_t index, unsigned value)
{
    if (bitDepth == 16) {
        row[2 * index] = static_cast<unsigned char>(value >> 8);
        row[2 * index + 1] = static_cast<unsigned char>(value & 0xFF);
    } else if (bitDepth == 8) {
        row[index] = static_cast<unsigned char>(value);
    } else {
        const size_t perByte = 8 / static_cast<size_t>(bitDepth);
        const unsigned shift = 8 - static_cast<unsigned>(bitDepth) * static_cast<unsigned>(index % perByte + 1);
        const unsigned mask = ((1u << bitDepth) - 1) << shift;
        unsigned char& byte = row[index / perByte];
        byte = static_cast<unsigned char>((byte & ~mask) | (value << shift));
    }
}

unsigned GetSample16(const unsigned char* row, size_t index)
{
    return unsigned{row[2 * index]} << 8 | row[2 * index + 1];
}

// The 16-bit layout that holds the original's pixels and the new ones: colour
// and alpha added only where a new pixel or the original needs them.
PngLayoutName WiderLayout16(const Stored& stored, const unsigned char* rgba, const unsigned char* changed)
{
    const int type = stored.layout.colourType;
    bool colour = (type & PNG_COLOR_MASK_COLOR) != 0;
    bool alpha = (type & PNG_COLOR_MASK_ALPHA) != 0 || stored.key != nullptr;
    const size_t pixels = size_t{stored.width} * stored.height;
    for (size_t i = 0; i < pixels; ++i) {
        const unsigned char* p = rgba + 4 * i;
        if (changed[i] != 0) {
            colour = colour || p[0] != p[1] || p[1] != p[2];
            alpha = alpha || p[3] != 255;
        }
    }
    return PngLayoutName{(colour ? PNG_COLOR_MASK_COLOR : 0) | (alpha ? PNG_COLOR_MASK_ALPHA : 0), 16};
}

// One pixel of a 16-bit original in RGBA 16-bit samples.
void StoredPixel16(const Stored& stored, const unsigned char* row, size_t x, unsigned* out)
{
    const int type = stored.layout.colourType;
    const size_t n = static_cast<size_t>(SampleCount(type));
    unsigned s[4];
    for (size_t c = 0; c < n; ++c) {
        s[c] = GetSample16(row, x * n + c);
    }
    const bool colour = (type & PNG_COLOR_MASK_COLOR) != 0;
    out[0] = s[0];
    out[1] = colour ? s[1] : s[0];
    out[2] = colour ? s[2] : s[0];
    if ((type & PNG_COLOR_MASK_ALPHA) != 0) {
        out[3] = s[n - 1];
    } else {
        out[3] = stored.key != nullptr && KeyAllows(stored, s, 0) ? 0 : 65535;
    }
}

}  // namespace

std::string DescribePngLayout(const PngLayoutName& layout)
{
    const char* type = "RGBA";
    switch (layout.colourType) {
    case PNG_COLOR_TYPE_GRAY:
        type = "grey";
        break;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        type = "grey and alpha";
        break;
    case PNG_COLOR_TYPE_PALETTE:
        type = "palette";
        break;
    case PNG_COLOR_TYPE_RGB:
        type = "RGB";
        break;
    default:
        break;
    }
    return std::string(type) + " " + std::to_string(layout.bitDepth) + "-bit";
}

namespace {

// The new layout: the original's where every changed pixel fits it.
PngLayoutName ChooseLayout(const Stored& stored, const unsigned char* rgba, const unsigned char* changed)
{
    if (AllChangedFit(stored, rgba, changed)) {
        return stored.layout;
    }
    if (stored.layout.bitDepth == 16) {
        return WiderLayout16(stored, rgba, changed);
    }
    return PngLayoutName{PNG_COLOR_TYPE_RGB_ALPHA, 8};
}

// The rows of the new picture in layout `to`.
std::vector<unsigned char> NewRows(const Stored& stored, const std::vector<unsigned char>& storedRows,
                                   const unsigned char* rgba, const unsigned char* changed, const PngLayoutName& to,
                                   size_t* rowBytes)
{
    const size_t width = stored.width;
    const size_t samples = static_cast<size_t>(SampleCount(to.colourType));
    if (to.colourType == stored.layout.colourType && to.bitDepth == stored.layout.bitDepth) {
        *rowBytes = stored.rowBytes;
        std::vector<unsigned char> rows = storedRows;
        unsigned value[4];
        for (size_t i = 0; i < width * stored.height; ++i) {
            if (changed[i] != 0 && FitPixel(stored, rgba + 4 * i, value)) {
                unsigned char* row = rows.data() + (i / width) * stored.rowBytes;
                for (size_t c = 0; c < samples; ++c) {
                    PutSample(row, to.bitDepth, (i % width) * samples + c, value[c]);
                }
            }
        }
        return rows;
    }
    if (to.bitDepth == 8) {
        *rowBytes = width * 4;
        return std::vector<unsigned char>(rgba, rgba + width * stored.height * 4);
    }
    *rowBytes = width * samples * 2;
    std::vector<unsigned char> rows(*rowBytes * stored.height);
    for (size_t i = 0; i < width * stored.height; ++i) {
        unsigned pixel[4];
        if (changed[i] != 0) {
            for (int c = 0; c < 4; ++c) {
                pixel[c] = rgba[4 * i + static_cast<size_t>(c)] * 257u;
            }
        } else {
            StoredPixel16(stored, storedRows.data() + (i / width) * stored.rowBytes, i % width, pixel);
        }
        const bool colour = (to.colourType & PNG_COLOR_MASK_COLOR) != 0;
        const unsigned out[4] = {pixel[0], colour ? pixel[1] : pixel[3], pixel[2], pixel[3]};
        for (size_t c = 0; c < samples; ++c) {
            PutSample(rows.data() + (i / width) * *rowBytes, 16, (i % width) * samples + c, out[c]);
        }
    }
    return rows;
}

// Reads the original whole: its layout and, in `storedRows`, its samples.
bool ReadOriginal(RewriteState* state, Stored* stored, std::vector<unsigned char>* storedRows, std::string* error)
{
    if (!ReadStored(state)) {
        *error = state->message;
        return false;
    }
    *stored = DescribeStored(*state);
    storedRows->resize(stored->rowBytes * stored->height);
    std::vector<png_bytep> rows(stored->height);
    for (uint32_t y = 0; y < stored->height; ++y) {
        rows[y] = storedRows->data() + y * stored->rowBytes;
    }
    if (!ReadStoredRows(state, rows.data())) {
        *error = state->message;
        return false;
    }
    return true;
}

}  // namespace

namespace {

// Whether a chunk of the original goes into the new file: gamma,
// chromaticities, sRGB, the colour profile (unless the picture turns from
// grey to colour, which a grey profile cannot describe), the physical size
// and text always; the palette and its transparency where the layout stays.
// A chunk whose CRC fails is left out, as a reader leaves it out.
bool Kept(const PngChunk& chunk, bool layoutKept, bool greyStays)
{
    static constexpr std::string_view kAlways[] = {"gAMA", "cHRM", "sRGB", "pHYs", "tEXt", "zTXt", "iTXt"};
    if (!chunk.crcHolds) {
        return false;
    }
    for (const std::string_view type : kAlways) {
        if (chunk.type == type) {
            return true;
        }
    }
    if (chunk.type == "iCCP") {
        return greyStays;
    }
    return layoutKept && (chunk.type == "PLTE" || chunk.type == "tRNS");
}

PngEncodeLayout NewLayout(const std::vector<PngChunk>& chunks, uint32_t width, uint32_t height,
                          const PngLayoutName& from, const PngLayoutName& to)
{
    PngEncodeLayout layout;
    layout.width = width;
    layout.height = height;
    layout.colourType = to.colourType;
    layout.bitDepth = to.bitDepth;
    const bool kept = to.colourType == from.colourType && to.bitDepth == from.bitDepth;
    const bool greyStays = ((to.colourType ^ from.colourType) & PNG_COLOR_MASK_COLOR) == 0;
    for (const PngChunk& chunk : chunks) {
        if (Kept(chunk, kept, greyStays)) {
            std::vector<unsigned char>& into = chunk.afterImageData ? layout.after : layout.before;
            into.insert(into.end(), chunk.whole, chunk.whole + chunk.size);
        }
    }
    return layout;
}

// An 8-bit RGB or RGBA original without tRNS, not interlaced, stores exactly
// the decoded pixels: its new rows come from `rgba` without reading it
// again.  False when the original is of another kind.
bool DirectRows(const std::vector<PngChunk>& chunks, const unsigned char* rgba, const unsigned char* changed,
                PngLayoutName* from, PngLayoutName* to, std::vector<unsigned char>* rows)
{
    const PngChunk& header = chunks.front();
    const int depth = header.data[8];
    const int type = header.data[9];
    bool transparency = false;
    for (const PngChunk& chunk : chunks) {
        transparency = transparency || chunk.type == "tRNS";
    }
    if (depth != 8 || header.data[12] != 0 || !(type == PNG_COLOR_TYPE_RGB_ALPHA || type == PNG_COLOR_TYPE_RGB) ||
        transparency) {
        return false;
    }
    const size_t pixels = size_t{ReadPngBe32(header.data)} * ReadPngBe32(header.data + 4);
    *from = PngLayoutName{type, 8};
    bool opaque = true;
    for (size_t i = 0; i < pixels && type == PNG_COLOR_TYPE_RGB; ++i) {
        opaque = opaque && (changed[i] == 0 || rgba[4 * i + 3] == 255);
    }
    *to = PngLayoutName{opaque ? type : PNG_COLOR_TYPE_RGB_ALPHA, 8};
    if (to->colourType == PNG_COLOR_TYPE_RGB_ALPHA) {
        rows->assign(rgba, rgba + 4 * pixels);
        return true;
    }
    rows->resize(3 * pixels);
    for (size_t i = 0; i < pixels; ++i) {
        std::memcpy(rows->data() + 3 * i, rgba + 4 * i, 3);
    }
    return true;
}

}  // namespace

bool RewritePng(const unsigned char* original, size_t size, const unsigned char* rgba, const unsigned char* changed,
                std::vector<unsigned char>* png, PngLayoutName* from, PngLayoutName* written, std::string* error)
{
    std::vector<PngChunk> chunks;
    if (!WalkPngChunks(original, size, &chunks)) {
        *error = "not a PNG file";
        return false;
    }
    const uint32_t width = ReadPngBe32(chunks.front().data);
    const uint32_t height = ReadPngBe32(chunks.front().data + 4);
    std::vector<unsigned char> newRows;
    if (!DirectRows(chunks, rgba, changed, from, written, &newRows)) {
        RewriteState state(original, size);
        Stored stored;
        std::vector<unsigned char> storedRows;
        if (!ReadOriginal(&state, &stored, &storedRows, error)) {
            return false;
        }
        *from = stored.layout;
        *written = ChooseLayout(stored, rgba, changed);
        size_t rowBytes = 0;
        newRows = NewRows(stored, storedRows, rgba, changed, *written, &rowBytes);
    }
    if (!EncodePng(newRows.data(), NewLayout(chunks, width, height, *from, *written), png)) {
        *error = "the picture is too large to compress";
        return false;
    }
    return true;
}
