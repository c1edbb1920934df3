// png2pnm.exe IN.png OUT.pnm: the converter MorvaneExtractor starts for every
// extracted sheet.  It decodes one PNG file into a binary PNM file: "P6", the
// width and height, "255", then the pixels as red, green, blue bytes, top row
// first.
//
// Every PNG the format allows is read: grey, grey with alpha, palette, RGB and
// RGBA, tRNS transparency, 1 to 16 bits per sample, interlaced or not.  Palette
// and grey pixels are expanded to RGB, 16-bit samples are scaled to 8 bits,
// and alpha is composited over black (after the scaling).  Gamma and colour
// profile chunks are not applied: samples are taken as stored.
//
// Only the chunks the pixels need are read (IHDR, PLTE, tRNS, IDAT, IEND);
// text, colour space and every other ancillary chunk are skipped unread, so a
// chunk's declared length never makes the converter allocate.  Pictures wider
// or taller than 65,500 pixels, or of more than 2^28 pixels, are refused
// before any pixel is read: the extractor takes no larger picture.
//
// A file that cannot be decoded gives one message on standard error naming
// it, and status 1.  The picture is written under a temporary name beside
// OUT.pnm and renamed into place only once it is complete, so a failed
// conversion never leaves an output file behind.

#include <fcntl.h>
#include <libdeflate.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/file_ptr.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "png2pnm/png2pnm.h"
#include "png2pnm/png_rows.h"

namespace {

// Largest side and largest pixel count accepted, the bounds the extractor's
// reader puts on a PNM.
constexpr uint32_t kMaxSide = 65500;
constexpr uint64_t kMaxPixels = uint64_t{1} << 28;
// The chunks the decode keeps (PLTE, tRNS) hold at most 768 bytes; a larger
// declared length of any other chunk than IDAT is only warned about, and the
// chunk is skipped.
constexpr png_alloc_size_t kMaxChunkBytes = png_alloc_size_t{1} << 20;
// Ancillary chunks libpng may hold at once; none is kept, so this only bounds
// a file that repeats one.
constexpr png_uint_32 kMaxCachedChunks = 64;
// Ancillary chunks libpng knows but the decode has no use for: gamma and
// colour profiles are not applied, text and other metadata are not kept.
// Each name is four letters and a NUL.
constexpr png_byte kSkippedChunks[] = "bKGD\0cHRM\0eXIf\0gAMA\0hIST\0iCCP\0iTXt\0oFFs\0pCAL\0"
                                      "pHYs\0sBIT\0sCAL\0sPLT\0sRGB\0tEXt\0tIME\0zTXt";
constexpr int kSkippedChunkCount = sizeof kSkippedChunks / 5;
static_assert(sizeof kSkippedChunks == 5 * kSkippedChunkCount);
// Output is collected in this many bytes before each write: few system calls,
// and small enough to stay in the processor's cache.  It holds at least one
// whole row of the widest picture (3 * kMaxSide bytes).
constexpr size_t kOutputBufferSize = size_t{1} << 18;
static_assert(kOutputBufferSize >= 3 * size_t{kMaxSide});
// Compressed data is handed to the inflater in pieces of this size.
constexpr size_t kInflateInputSize = size_t{1} << 16;
constexpr size_t kInputBufferSize = size_t{1} << 16;

// ---------------------------------------------------------------------------
// The decoder.  libpng reports errors by longjmp to the last setjmp, so every
// call into it runs inside one of the small C-style functions below; none of
// them holds a C++ object with a destructor across the jump, and every owner
// of memory lives in their callers.

struct PngDecoder {
    FILE* file = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    char message[256] = "";  // the reason of the last failure
    char warning[256] = "";  // the last warning, which may explain a failure
    uint32_t width = 0;
    uint32_t height = 0;
    bool hasAlpha = false;  // rows are RGBA; otherwise RGB
    bool interlaced = false;
    size_t rowBytes = 0;
};

[[noreturn]] void OnPngError(png_structp png, png_const_charp message)
{
    PngDecoder* decoder = static_cast<PngDecoder*>(png_get_error_ptr(png));
    std::snprintf(decoder->message, sizeof decoder->message, "%s", message);
    png_longjmp(png, 1);
}

// Warnings (an odd ancillary chunk, a bad colour profile) never stop the
// picture, and the converter's output shares the extractor's console line:
// they are kept, not printed.
void OnPngWarning(png_structp png, png_const_charp message)
{
    PngDecoder* decoder = static_cast<PngDecoder*>(png_get_error_ptr(png));
    std::snprintf(decoder->warning, sizeof decoder->warning, "%s", message);
}

void ReadInput(png_structp png, png_bytep data, size_t length)
{
    PngDecoder* decoder = static_cast<PngDecoder*>(png_get_io_ptr(png));
    if (std::fread(data, 1, length, decoder->file) != length) {
        png_error(png, std::ferror(decoder->file) ? "read error" : "file ends early");
    }
}

// Reads the chunks up to the image data and sets the transforms that turn
// every PNG into rows of 8-bit RGB or RGBA.
bool ReadHeader(PngDecoder* decoder)
{
    png_structp png = decoder->png;
    png_infop info = decoder->info;
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    png_set_read_fn(png, decoder, ReadInput);
    png_set_user_limits(png, kMaxSide, kMaxSide);
    png_set_chunk_malloc_max(png, kMaxChunkBytes);
    png_set_chunk_cache_max(png, kMaxCachedChunks);
    // Unknown chunks first, then the known ones the decode does not need.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kSkippedChunks, kSkippedChunkCount);
    png_set_compression_buffer_size(png, kInflateInputSize);
    // Every chunk's CRC already guards the compressed data, so the second
    // checksum inside the zlib stream is not computed.
    png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
    png_read_info(png, info);
    const uint64_t pixels = uint64_t{png_get_image_width(png, info)} * png_get_image_height(png, info);
    if (pixels > kMaxPixels) {
        char problem[96];
        std::snprintf(problem, sizeof problem, "picture of %ux%u pixels is larger than %llu pixels",
                      png_get_image_width(png, info), png_get_image_height(png, info),
                      static_cast<unsigned long long>(kMaxPixels));
        png_error(png, problem);
    }

    png_set_expand(png);  // palette to RGB, grey to 8 bits, tRNS to alpha
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    decoder->interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
    if (decoder->interlaced) {
        png_set_interlace_handling(png);
    }
    png_read_update_info(png, info);

    const int channels = png_get_channels(png, info);
    if (png_get_bit_depth(png, info) != 8 || (channels != 3 && channels != 4)) {
        png_error(png, "unsupported pixel layout");
    }
    decoder->width = png_get_image_width(png, info);
    decoder->height = png_get_image_height(png, info);
    decoder->hasAlpha = channels == 4;
    decoder->rowBytes = png_get_rowbytes(png, info);
    if (decoder->rowBytes != static_cast<size_t>(decoder->width) * static_cast<size_t>(channels)) {
        png_error(png, "unexpected row size");
    }
    return true;
}

// Reads the next row of a picture that is not interlaced.
bool ReadRow(PngDecoder* decoder, unsigned char* row)
{
    if (setjmp(png_jmpbuf(decoder->png))) {
        return false;
    }
    png_read_row(decoder->png, row, nullptr);
    return true;
}

// Reads all passes of an interlaced picture into `rows`.
bool ReadImage(PngDecoder* decoder, unsigned char** rows)
{
    if (setjmp(png_jmpbuf(decoder->png))) {
        return false;
    }
    png_read_image(decoder->png, rows);
    return true;
}

// Reads the rest of the file up to IEND, so that a damaged tail is noticed.
bool ReadEnd(PngDecoder* decoder)
{
    if (setjmp(png_jmpbuf(decoder->png))) {
        return false;
    }
    png_read_end(decoder->png, nullptr);
    return true;
}

struct PngReadStructs {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngReadStructs() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

// ---------------------------------------------------------------------------
// The output file: a temporary file beside the target, written through one
// large buffer and renamed over the target when complete.  Until then the
// destructor removes it.

struct PnmOutput {
    std::string target;
    std::string temporary;
    int fd = -1;
    std::unique_ptr<unsigned char[]> buffer;  // kOutputBufferSize bytes
    size_t used = 0;
    int error = 0;  // errno of the first failed write

    ~PnmOutput()
    {
        if (fd >= 0) {
            close(fd);
        }
        if (!temporary.empty()) {
            RemoveFile(temporary.c_str());
        }
    }
};

bool CreateOutput(PnmOutput* out, const char* target)
{
    out->target = target;
    std::string pattern = out->target + ".XXXXXX";
    out->fd = CreateTemporaryFile(&pattern);
    if (out->fd < 0) {
        return false;
    }
    out->temporary = pattern;
    out->buffer = std::make_unique_for_overwrite<unsigned char[]>(kOutputBufferSize);
    return true;
}

void FlushOutput(PnmOutput* out)
{
    size_t done = 0;
    while (done < out->used && out->error == 0) {
        const ssize_t written = write(out->fd, out->buffer.get() + done, out->used - done);
        if (written < 0) {
            if (errno != EINTR) {
                out->error = errno;
            }
        } else {
            done += static_cast<size_t>(written);
        }
    }
    out->used = 0;
}

// Room for `size` bytes (at most the buffer's size) at the end of the buffer;
// the caller fills all of them.
unsigned char* TakeOutput(PnmOutput* out, size_t size)
{
    if (kOutputBufferSize - out->used < size) {
        FlushOutput(out);
    }
    unsigned char* room = out->buffer.get() + out->used;
    out->used += size;
    return room;
}

bool FinishOutput(PnmOutput* out)
{
    FlushOutput(out);
    if (out->error != 0) {
        errno = out->error;
        return false;
    }
    const int fd = out->fd;
    out->fd = -1;
    if (close(fd) != 0 || !ReplaceFileWith(out->temporary.c_str(), out->target.c_str())) {
        return false;
    }
    out->temporary.clear();
    return true;
}

// ---------------------------------------------------------------------------

struct FreeDeleter {
    void operator()(void* memory) const { std::free(memory); }
};

bool DecodeFailed(const char* inPath, const PngDecoder& decoder)
{
    std::fprintf(stderr, "png2pnm: %s: %s\n", inPath, decoder.message);
    return false;
}

// libpng refuses a header with a bare "Invalid IHDR data" after a warning
// that tells why (a side above the limit, say): both are shown.
bool HeaderFailed(const char* inPath, const PngDecoder& decoder)
{
    if (decoder.warning[0] == '\0') {
        return DecodeFailed(inPath, decoder);
    }
    std::fprintf(stderr, "png2pnm: %s: %s (%s)\n", inPath, decoder.message, decoder.warning);
    return false;
}

// Writes the pixel rows of a picture that is not interlaced, one at a time.
bool WriteRowByRow(PngDecoder* decoder, PnmOutput* out)
{
    const size_t outBytes = size_t{3} * decoder->width;
    std::vector<unsigned char> rgba(decoder->hasAlpha ? decoder->rowBytes : 0);
    for (uint32_t y = 0; y < decoder->height; ++y) {
        unsigned char* target = TakeOutput(out, outBytes);
        if (!decoder->hasAlpha) {
            if (!ReadRow(decoder, target)) {
                return false;
            }
        } else {
            if (!ReadRow(decoder, rgba.data())) {
                return false;
            }
            CompositeOverBlack(rgba.data(), target, decoder->width);
        }
    }
    return true;
}

// Interlaced pictures arrive in seven passes spread over the whole picture,
// so the picture is held whole before its rows can be written.
bool WriteWhole(PngDecoder* decoder, PnmOutput* out)
{
    const uint64_t total = static_cast<uint64_t>(decoder->rowBytes) * decoder->height;
    std::unique_ptr<unsigned char, FreeDeleter> image;
    if (total <= static_cast<uint64_t>(PTRDIFF_MAX)) {
        image.reset(static_cast<unsigned char*>(std::malloc(total == 0 ? 1 : static_cast<size_t>(total))));
    }
    if (!image) {
        std::snprintf(decoder->message, sizeof decoder->message, "picture too large to hold in memory");
        return false;
    }
    std::vector<unsigned char*> rows(decoder->height);
    for (uint32_t y = 0; y < decoder->height; ++y) {
        rows[y] = image.get() + static_cast<size_t>(y) * decoder->rowBytes;
    }
    if (!ReadImage(decoder, rows.data())) {
        return false;
    }
    const size_t outBytes = size_t{3} * decoder->width;
    for (uint32_t y = 0; y < decoder->height; ++y) {
        unsigned char* target = TakeOutput(out, outBytes);
        if (decoder->hasAlpha) {
            CompositeOverBlack(rows[y], target, decoder->width);
        } else {
            std::memcpy(target, rows[y], outBytes);
        }
    }
    return true;
}

// ---------------------------------------------------------------------------
// The short way for the common sheet: 8-bit RGB or RGBA, not interlaced, a
// 32 KiB zlib window, only IHDR, one run of IDAT chunks, IEND and a few of
// the ancillary chunks the decode skips, every CRC right.  The whole file is read at once, its image data inflated at
// once by libdeflate and unfiltered here.  Anything else, and any doubt (a
// CRC, the inflated size, compressed data left over, a filter type), leaves
// the file to libpng from its first byte: every file gives what libpng gives,
// failures and their messages included.

constexpr size_t kMaxShortWayFile = size_t{256} << 20;
constexpr uint64_t kMaxShortWayImage = uint64_t{512} << 20;
constexpr int kMaxShortWayAncillary = 16;

struct DeflateRelease {
    void operator()(libdeflate_decompressor* decompressor) const { libdeflate_free_decompressor(decompressor); }
};

struct ShortWayPicture {
    uint32_t width = 0;
    uint32_t height = 0;
    size_t channels = 0;
    std::unique_ptr<unsigned char[]> image;  // rows of a filter byte and width x channels samples
};

uint32_t ReadBe32(const unsigned char* bytes)
{
    return (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) | uint32_t{bytes[3]};
}

// A whole file in memory.
struct FileBytes {
    std::unique_ptr<unsigned char[]> data;
    size_t size = 0;
};

bool ReadWholeFile(const char* path, FileBytes* bytes)
{
    FilePtr file(std::fopen(path, "rb"));
    struct stat info{};
    if (!file || fstat(fileno(file.get()), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0 ||
        static_cast<uint64_t>(info.st_size) > kMaxShortWayFile) {
        return false;
    }
    bytes->size = static_cast<size_t>(info.st_size);
    bytes->data = std::make_unique_for_overwrite<unsigned char[]>(bytes->size);
    PrepareMemoryForWriting(bytes->data.get(), bytes->size);
    return std::fread(bytes->data.get(), 1, bytes->size, file.get()) == bytes->size &&
           std::fgetc(file.get()) == EOF;
}

bool IsSkippedChunk(const unsigned char* type)
{
    for (int i = 0; i < kSkippedChunkCount; ++i) {
        if (std::memcmp(type, kSkippedChunks + 5 * i, 4) == 0) {
            return true;
        }
    }
    return false;
}

bool IsChunkName(const unsigned char* type)
{
    for (int i = 0; i < 4; ++i) {
        const unsigned char c = type[i];
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) {
            return false;
        }
    }
    return true;
}

// Decodes the file the short way up to the filtered rows, whose filter types
// are all known; false when libpng must take it.  The image data of the
// IDAT chunks is gathered at the start of the file's bytes.
bool DecodeShortWay(FileBytes* file, ShortWayPicture* picture)
{
    static const unsigned char kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
    unsigned char* const bytes = file->data.get();
    if (file->size < sizeof kSignature || std::memcmp(bytes, kSignature, sizeof kSignature) != 0) {
        return false;
    }
    size_t compressedSize = 0;
    bool headerSeen = false;
    bool dataSeen = false;
    bool dataEnded = false;
    int ancillary = 0;
    for (size_t at = sizeof kSignature;;) {
        if (file->size - at < 12) {
            return false;
        }
        const uint32_t length = ReadBe32(bytes + at);
        if (length > 0x7fffffffu || file->size - at - 12 < length) {
            return false;
        }
        const unsigned char* type = bytes + at + 4;
        const unsigned char* data = type + 4;
        if (!IsChunkName(type) || libdeflate_crc32(0, type, size_t{length} + 4) != ReadBe32(data + length)) {
            return false;
        }
        const bool critical = (type[0] & 0x20) == 0;
        if (!headerSeen) {
            if (std::memcmp(type, "IHDR", 4) != 0 || length != 13) {
                return false;
            }
            picture->width = ReadBe32(data);
            picture->height = ReadBe32(data + 4);
            const bool rgb = data[9] == 2;
            const bool rgba = data[9] == 6;
            if (picture->width == 0 || picture->height == 0 || picture->width > kMaxSide ||
                picture->height > kMaxSide || uint64_t{picture->width} * picture->height > kMaxPixels ||
                data[8] != 8 || !(rgb || rgba) || data[10] != 0 || data[11] != 0 || data[12] != 0) {
                return false;
            }
            picture->channels = rgba ? 4 : 3;
            headerSeen = true;
        } else if (std::memcmp(type, "IDAT", 4) == 0) {
            if (dataEnded) {
                return false;
            }
            dataSeen = true;
            // Behind the chunk's own header, over bytes already read.
            std::memmove(bytes + compressedSize, data, length);
            compressedSize += length;
        } else if (std::memcmp(type, "IEND", 4) == 0) {
            break;
        } else {
            // Only the ancillary chunks the decode skips, a few of them.
            if (critical || length > kMaxChunkBytes || ++ancillary > kMaxShortWayAncillary ||
                !IsSkippedChunk(type)) {
                return false;
            }
            dataEnded = dataSeen;
        }
        at += 12 + size_t{length};
    }
    // The zlib header of a 32 KiB window (libdeflate assumes that window
    // whatever the stream declares) and no preset dictionary.  The stream's
    // closing checksum is not checked, as libpng is told to ignore it.
    constexpr size_t kZlibHeader = 2;
    constexpr size_t kZlibChecksum = 4;
    if (!dataSeen || compressedSize < kZlibHeader + kZlibChecksum || bytes[0] != 0x78 ||
        (bytes[0] * 256u + bytes[1]) % 31 != 0 || (bytes[1] & 0x20) != 0) {
        return false;
    }
    const uint64_t imageSize = (uint64_t{picture->width} * picture->channels + 1) * picture->height;
    if (imageSize > kMaxShortWayImage) {
        return false;
    }
    picture->image = std::make_unique_for_overwrite<unsigned char[]>(static_cast<size_t>(imageSize));
    PrepareMemoryForWriting(picture->image.get(), static_cast<size_t>(imageSize));
    std::unique_ptr<libdeflate_decompressor, DeflateRelease> inflater(libdeflate_alloc_decompressor());
    size_t used = 0;
    if (!inflater ||
        libdeflate_deflate_decompress_ex(inflater.get(), bytes + kZlibHeader, compressedSize - kZlibHeader,
                                         picture->image.get(), static_cast<size_t>(imageSize), &used,
                                         nullptr) != LIBDEFLATE_SUCCESS ||
        used != compressedSize - kZlibHeader - kZlibChecksum) {
        return false;
    }
    const size_t stride = size_t{picture->width} * picture->channels;
    for (uint32_t y = 0; y < picture->height; ++y) {
        if (picture->image[static_cast<size_t>(y) * (stride + 1)] > 4) {
            return false;
        }
    }
    return true;
}

// Converts the file the short way when it can: true when it did (*converted
// tells whether the output was written), false when libpng must take it.
// Each row is unfiltered and written out while it is at hand.
bool ConvertShortWay(const char* inPath, const char* outPath, bool* converted)
{
    ShortWayPicture picture;
    {
        FileBytes file;
        if (!ReadWholeFile(inPath, &file) || !DecodeShortWay(&file, &picture)) {
            return false;
        }
    }
    PnmOutput out;
    if (!CreateOutput(&out, outPath)) {
        std::fprintf(stderr, "png2pnm: cannot create %s: %s\n", outPath, std::strerror(errno));
        *converted = false;
        return true;
    }
    char header[64];
    const int headerLength = std::snprintf(header, sizeof header, "P6\n%u %u\n255\n", picture.width, picture.height);
    std::memcpy(TakeOutput(&out, static_cast<size_t>(headerLength)), header, static_cast<size_t>(headerLength));
    const size_t stride = size_t{picture.width} * picture.channels;
    const size_t outBytes = size_t{3} * picture.width;
    const std::vector<unsigned char> zeros(stride);
    const unsigned char* previous = zeros.data();
    for (uint32_t y = 0; y < picture.height; ++y) {
        unsigned char* line = picture.image.get() + static_cast<size_t>(y) * (stride + 1);
        unsigned char* row = line + 1;
        UnfilterRow(line[0], row, previous, stride, picture.channels);
        unsigned char* target = TakeOutput(&out, outBytes);
        if (picture.channels == 4) {
            CompositeOverBlack(row, target, picture.width);
        } else {
            std::memcpy(target, row, outBytes);
        }
        previous = row;
    }
    *converted = FinishOutput(&out);
    if (!*converted) {
        std::fprintf(stderr, "png2pnm: cannot write %s: %s\n", outPath, std::strerror(errno));
    }
    return true;
}
}  // namespace

bool ConvertPngToPnm(const char* inPath, const char* outPath)
{
    bool converted = false;
    if (ConvertShortWay(inPath, outPath, &converted)) {
        return converted;
    }
    // Outlives the stream that uses it.
    std::unique_ptr<char[]> inputBuffer = std::make_unique_for_overwrite<char[]>(kInputBufferSize);
    FilePtr file(std::fopen(inPath, "rb"));
    if (!file) {
        std::fprintf(stderr, "png2pnm: cannot open %s: %s\n", inPath, std::strerror(errno));
        return false;
    }
    std::setvbuf(file.get(), inputBuffer.get(), _IOFBF, kInputBufferSize);

    PngDecoder decoder;
    decoder.file = file.get();
    PngReadStructs structs;
    structs.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &decoder, OnPngError, OnPngWarning);
    if (structs.png) {
        structs.info = png_create_info_struct(structs.png);
    }
    if (!structs.png || !structs.info) {
        std::fprintf(stderr, "png2pnm: %s: out of memory\n", inPath);
        return false;
    }
    decoder.png = structs.png;
    decoder.info = structs.info;

    if (!ReadHeader(&decoder)) {
        return HeaderFailed(inPath, decoder);
    }

    PnmOutput out;
    if (!CreateOutput(&out, outPath)) {
        std::fprintf(stderr, "png2pnm: cannot create %s: %s\n", outPath, std::strerror(errno));
        return false;
    }
    char header[64];
    const int headerLength = std::snprintf(header, sizeof header, "P6\n%u %u\n255\n", decoder.width, decoder.height);
    std::memcpy(TakeOutput(&out, static_cast<size_t>(headerLength)), header, static_cast<size_t>(headerLength));

    const bool decoded = decoder.interlaced ? WriteWhole(&decoder, &out) : WriteRowByRow(&decoder, &out);
    if (!decoded || !ReadEnd(&decoder)) {
        return DecodeFailed(inPath, decoder);
    }
    if (!FinishOutput(&out)) {
        std::fprintf(stderr, "png2pnm: cannot write %s: %s\n", outPath, std::strerror(errno));
        return false;
    }
    return true;
}

