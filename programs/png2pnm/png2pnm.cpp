// png2pnm.exe IN.png OUT.pnm: the converter MorvaneExtractor starts for every
// extracted sheet.  It decodes one PNG file into a binary PNM file: "P6", the
// width and height, "255", then the pixels as red, green, blue bytes, top row
// first.
//
// The decoder (png/png_decode.h) reads every PNG the format allows and gives
// rows of 8-bit RGB or RGBA; alpha is composited over black here.  Pictures
// wider or taller than 65,500 pixels, or of more than 2^28 pixels, are refused
// before any pixel is read: the extractor takes no larger picture.  A common
// sheet is read whole and takes the decoder's short way; any other file, or
// one the short way declines, is read again from its start by libpng's way.
//
// A file that cannot be decoded gives one message on standard error naming
// it, and status 1.  The picture is written under a temporary name beside
// OUT.pnm and renamed into place only once it is complete, so a failed
// conversion never leaves an output file behind.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "codec/png_decode.h"
#include "codec/png_rows.h"
#include "frontend/problem_line.h"
#include "platform/file_ptr.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "png2pnm/png2pnm.h"

namespace {

// Output is collected in this many bytes before each write: few system calls,
// and small enough to stay in the processor's cache.  It holds at least one
// whole row of the widest picture (3 * kPngMaxSide bytes).
constexpr size_t kOutputBufferSize = size_t{1} << 18;
static_assert(kOutputBufferSize >= 3 * size_t{kPngMaxSide});
constexpr size_t kInputBufferSize = size_t{1} << 16;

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
        static_cast<uint64_t>(info.st_size) > kPngShortWayMaxFile) {
        return false;
    }
    bytes->size = static_cast<size_t>(info.st_size);
    bytes->data = std::make_unique_for_overwrite<unsigned char[]>(bytes->size);
    PrepareMemoryForWriting(bytes->data.get(), bytes->size);
    return std::fread(bytes->data.get(), 1, bytes->size, file.get()) == bytes->size &&
           std::fgetc(file.get()) == EOF;
}

// Starts the short way on the file read whole, when it takes it.  The file's
// bytes are dropped before any output is made.
bool StartShortWayOnFile(const char* path, PngRows* rows)
{
    FileBytes file;
    return ReadWholeFile(path, &file) && StartShortWayInPlace(file.data.get(), file.size, rows);
}

bool DecodeFailed(const char* inPath, const std::string& reason)
{
    PrintProblem("png2pnm", inPath, reason);
    return false;
}

// Writes the rows of a started decode, each while it is at hand.
bool WritePnm(PngRows* rows, const char* inPath, const char* outPath)
{
    PnmOutput out;
    if (!CreateOutput(&out, outPath)) {
        std::fprintf(stderr, "png2pnm: cannot create %s: %s\n", outPath, std::strerror(errno));
        return false;
    }
    char header[64];
    const int headerLength = std::snprintf(header, sizeof header, "P6\n%u %u\n255\n", rows->width, rows->height);
    std::memcpy(TakeOutput(&out, static_cast<size_t>(headerLength)), header, static_cast<size_t>(headerLength));

    const size_t outBytes = size_t{3} * rows->width;
    // RGB rows land in the output itself; RGBA rows are composited from this
    // room when the decoder needs one.
    std::vector<unsigned char> rgba(rows->hasAlpha && rows->usesRoom ? size_t{4} * rows->width : 0);
    std::string error;
    for (uint32_t y = 0; y < rows->height; ++y) {
        unsigned char* target = TakeOutput(&out, outBytes);
        const unsigned char* row = NextPngRow(rows, rows->hasAlpha ? rgba.data() : target, &error);
        if (row == nullptr) {
            return DecodeFailed(inPath, error);
        }
        if (rows->hasAlpha) {
            CompositeOverBlack(row, target, rows->width);
        } else if (row != target) {
            std::memcpy(target, row, outBytes);
        }
    }
    if (!FinishPngRows(rows, &error)) {
        return DecodeFailed(inPath, error);
    }
    if (!FinishOutput(&out)) {
        std::fprintf(stderr, "png2pnm: cannot write %s: %s\n", outPath, std::strerror(errno));
        return false;
    }
    return true;
}

}  // namespace

bool ConvertPngToPnm(const char* inPath, const char* outPath)
{
    {
        PngRows rows;
        if (StartShortWayOnFile(inPath, &rows)) {
            return WritePnm(&rows, inPath, outPath);
        }
    }
    // Outlives the stream that uses it, which outlives the decode.
    std::unique_ptr<char[]> inputBuffer = std::make_unique_for_overwrite<char[]>(kInputBufferSize);
    FilePtr file(std::fopen(inPath, "rb"));
    if (!file) {
        std::fprintf(stderr, "png2pnm: cannot open %s: %s\n", inPath, std::strerror(errno));
        return false;
    }
    std::setvbuf(file.get(), inputBuffer.get(), _IOFBF, kInputBufferSize);
    PngRows rows;
    std::string error;
    if (!StartLibpng(file.get(), &rows, &error)) {
        return DecodeFailed(inPath, error);
    }
    return WritePnm(&rows, inPath, outPath);
}
