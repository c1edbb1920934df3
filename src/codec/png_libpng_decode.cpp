// libpng's way: any PNG, with the transforms that turn every picture into
// rows of 8-bit RGB or RGBA.
//
// libpng reports errors by longjmp to the last setjmp, so every call into it
// runs inside one of the small C-style functions below; none of them holds a
// C++ object with a destructor across the jump, and every owner of memory
// lives in their callers.  The state is held on the heap, where libpng's
// callbacks find it at the same address for the whole decode.

#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "codec/png_decode.h"
#include "codec/png_decoders.h"
#include "codec/png_memory_input.h"
#include "common/text_format.h"

namespace {

// Ancillary chunks libpng may hold at once; none is kept, so this only bounds
// a file that repeats one.
constexpr png_uint_32 kMaxCachedChunks = 64;
// Compressed data is handed to the inflater in pieces of this size.
constexpr size_t kInflateInputSize = size_t{1} << 16;

struct FreeDeleter {
    void operator()(void* memory) const { std::free(memory); }
};

}  // namespace

struct PngLibpngWay {
    FILE* file = nullptr;   // the stream read, or
    PngMemoryInput memory;  // the bytes read
    png_structp png = nullptr;
    png_infop info = nullptr;
    char message[256] = "";  // the reason of the last failure
    char warning[256] = "";  // the last warning, which may explain a failure
    uint32_t width = 0;
    uint32_t height = 0;
    bool hasAlpha = false;  // rows are RGBA; otherwise RGB
    bool interlaced = false;
    size_t rowBytes = 0;
    std::unique_ptr<unsigned char, FreeDeleter> image;  // an interlaced picture, read whole

    ~PngLibpngWay() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

void PngWayRelease::operator()(PngLibpngWay* way) const
{
    std::default_delete<PngLibpngWay>()(way);
}

namespace {

[[noreturn]] void OnPngError(png_structp png, png_const_charp message)
{
    PngLibpngWay* way = static_cast<PngLibpngWay*>(png_get_error_ptr(png));
    CopyMessage(way->message, sizeof way->message, message);
    png_longjmp(png, 1);
}

// Warnings (an odd ancillary chunk, a bad colour profile) never stop the
// picture, and the converter's output shares the extractor's console line:
// they are kept, not printed.
void OnPngWarning(png_structp png, png_const_charp message)
{
    PngLibpngWay* way = static_cast<PngLibpngWay*>(png_get_error_ptr(png));
    CopyMessage(way->warning, sizeof way->warning, message);
}

void ReadFromFile(png_structp png, png_bytep data, size_t length)
{
    PngLibpngWay* way = static_cast<PngLibpngWay*>(png_get_io_ptr(png));
    if (std::fread(data, 1, length, way->file) != length) {
        png_error(png, std::ferror(way->file) ? "read error" : "file ends early");
    }
}

// Reads the chunks up to the image data and sets the transforms that turn
// every PNG into rows of 8-bit RGB or RGBA.
bool ReadHeader(PngLibpngWay* way)
{
    png_structp png = way->png;
    png_infop info = way->info;
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    if (way->file != nullptr) {
        png_set_read_fn(png, way, ReadFromFile);
    } else {
        png_set_read_fn(png, &way->memory, ReadPngMemory);
    }
    png_set_user_limits(png, kPngMaxSide, kPngMaxSide);
    png_set_chunk_malloc_max(png, kPngMaxChunkBytes);
    png_set_chunk_cache_max(png, kMaxCachedChunks);
    // Unknown chunks first, then the known ones the decode does not need.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kPngSkippedChunks, kPngSkippedChunkCount);
    png_set_compression_buffer_size(png, kInflateInputSize);
    // Every chunk's CRC already guards the compressed data, so the second
    // checksum inside the zlib stream is not computed.
    png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
    png_read_info(png, info);
    const uint64_t pixels = uint64_t{png_get_image_width(png, info)} * png_get_image_height(png, info);
    if (pixels > kPngMaxPixels) {
        char problem[96] = "picture of ";
        AppendDecimal(problem, sizeof problem, png_get_image_width(png, info));
        AppendText(problem, sizeof problem, "x");
        AppendDecimal(problem, sizeof problem, png_get_image_height(png, info));
        AppendText(problem, sizeof problem, " pixels is larger than ");
        AppendDecimal(problem, sizeof problem, kPngMaxPixels);
        AppendText(problem, sizeof problem, " pixels");
        png_error(png, problem);
    }

    png_set_expand(png);  // palette to RGB, grey to 8 bits, tRNS to alpha
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    way->interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
    if (way->interlaced) {
        png_set_interlace_handling(png);
    }
    png_read_update_info(png, info);

    const int channels = png_get_channels(png, info);
    if (png_get_bit_depth(png, info) != 8 || (channels != 3 && channels != 4)) {
        png_error(png, "unsupported pixel layout");
    }
    way->width = png_get_image_width(png, info);
    way->height = png_get_image_height(png, info);
    way->hasAlpha = channels == 4;
    way->rowBytes = png_get_rowbytes(png, info);
    if (way->rowBytes != static_cast<size_t>(way->width) * static_cast<size_t>(channels)) {
        png_error(png, "unexpected row size");
    }
    return true;
}

// Reads the next row of a picture that is not interlaced.
bool ReadRow(PngLibpngWay* way, unsigned char* row)
{
    if (setjmp(png_jmpbuf(way->png))) {
        return false;
    }
    png_read_row(way->png, row, nullptr);
    return true;
}

// Reads all passes of an interlaced picture into `rows`.
bool ReadImage(PngLibpngWay* way, unsigned char** rows)
{
    if (setjmp(png_jmpbuf(way->png))) {
        return false;
    }
    png_read_image(way->png, rows);
    return true;
}

// Reads the rest of the file up to IEND.
bool ReadEnd(PngLibpngWay* way)
{
    if (setjmp(png_jmpbuf(way->png))) {
        return false;
    }
    png_read_end(way->png, nullptr);
    return true;
}

// Interlaced pictures arrive in seven passes spread over the whole picture,
// so the picture is held whole before its first row can be given.
bool ReadWhole(PngLibpngWay* way)
{
    const uint64_t total = static_cast<uint64_t>(way->rowBytes) * way->height;
    if (total <= static_cast<uint64_t>(PTRDIFF_MAX)) {
        way->image.reset(static_cast<unsigned char*>(std::malloc(total == 0 ? 1 : static_cast<size_t>(total))));
    }
    if (!way->image) {
        CopyMessage(way->message, sizeof way->message, "picture too large to hold in memory");
        return false;
    }
    std::vector<unsigned char*> rows(way->height);
    for (uint32_t y = 0; y < way->height; ++y) {
        rows[y] = way->image.get() + static_cast<size_t>(y) * way->rowBytes;
    }
    return ReadImage(way, rows.data());
}

// libpng refuses a header with a bare "Invalid IHDR data" after a warning
// that tells why (a side above the limit, say): both are given.
bool HeaderFailed(const PngLibpngWay& way, std::string* error)
{
    *error = way.message;
    if (way.warning[0] != '\0') {
        *error = *error + " (" + way.warning + ")";
    }
    return false;
}

bool StartWay(std::unique_ptr<PngLibpngWay, PngWayRelease> way, PngRows* rows, std::string* error)
{
    way->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, way.get(), OnPngError, OnPngWarning);
    if (way->png) {
        way->info = png_create_info_struct(way->png);
    }
    if (!way->png || !way->info) {
        *error = "out of memory";
        return false;
    }
    if (!ReadHeader(way.get())) {
        return HeaderFailed(*way, error);
    }
    rows->width = way->width;
    rows->height = way->height;
    rows->hasAlpha = way->hasAlpha;
    rows->usesRoom = !way->interlaced;
    rows->nextRow = 0;
    rows->shortWay.reset();
    rows->libpng = std::move(way);
    return true;
}

}  // namespace

bool StartLibpng(FILE* file, PngRows* rows, std::string* error)
{
    std::unique_ptr<PngLibpngWay, PngWayRelease> way(std::make_unique<PngLibpngWay>().release());
    way->file = file;
    return StartWay(std::move(way), rows, error);
}

bool StartLibpng(const unsigned char* data, size_t size, PngRows* rows, std::string* error)
{
    std::unique_ptr<PngLibpngWay, PngWayRelease> way(std::make_unique<PngLibpngWay>().release());
    way->memory = PngMemoryInput{data, size, 0};
    return StartWay(std::move(way), rows, error);
}

const unsigned char* NextLibpngRow(PngLibpngWay* way, uint32_t y, unsigned char* room, std::string* error)
{
    if (!way->interlaced) {
        if (!ReadRow(way, room)) {
            *error = way->message;
            return nullptr;
        }
        return room;
    }
    if (!way->image && !ReadWhole(way)) {
        *error = way->message;
        return nullptr;
    }
    return way->image.get() + static_cast<size_t>(y) * way->rowBytes;
}

bool FinishLibpng(PngLibpngWay* way, std::string* error)
{
    if (!ReadEnd(way)) {
        *error = way->message;
        return false;
    }
    return true;
}
