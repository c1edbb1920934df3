#include "codec/zlib_deflate.h"

#include <isa-l/igzip_lib.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int kCompressionLevel = 1;
constexpr size_t kLevelBufferSize = ISAL_DEF_LVL1_DEFAULT;
// More than the compressor reads past its input's end.
constexpr size_t kReadPast = 64;

}  // namespace

size_t ZlibDeflate(const unsigned char* in, size_t size, unsigned char* out, size_t capacity)
{
    if (capacity < ZlibBound(size) || capacity > UINT32_MAX) {
        return 0;
    }
    // A compressor and buffers of its own for each picture: no thread keeps
    // objects with destructors, which the Windows runtime may run after it
    // has let go of the thread's storage (a crash at exit, seen under Wine).
    // The allocator hands the same blocks back from one picture to the next.
    const auto levelBuffer = std::make_unique_for_overwrite<uint8_t[]>(kLevelBufferSize);
    // The stateless compressor does not clear its hash table: a match it
    // finds there is checked, so any content gives a valid stream, but which
    // matches it finds, and so the bytes written, would follow whatever the
    // memory held before.  Cleared, the same picture gives the same bytes in
    // every run and on every thread.
    std::memset(levelBuffer.get(), 0, kLevelBufferSize);
    const auto stream = std::make_unique<isal_zstream>();
    isal_deflate_init(stream.get());
    stream->level = kCompressionLevel;
    stream->level_buf = levelBuffer.get();
    stream->level_buf_size = static_cast<uint32_t>(kLevelBufferSize);
    stream->gzip_flag = IGZIP_ZLIB;
    stream->end_of_stream = 1;
    stream->flush = NO_FLUSH;
    // The compressor reads a few bytes past its input's end to hash the last
    // positions: bytes that the caller does not own, which would steer which
    // matches it finds.  Its input is a copy followed by zeros.
    std::vector<unsigned char> padded(size + kReadPast);
    std::memcpy(padded.data(), in, size);
    stream->next_in = padded.data();
    stream->avail_in = static_cast<uint32_t>(size);
    stream->next_out = out;
    stream->avail_out = static_cast<uint32_t>(capacity);
    if (isal_deflate_stateless(stream.get()) != COMP_OK) {
        return 0;
    }
    return stream->total_out;
}
