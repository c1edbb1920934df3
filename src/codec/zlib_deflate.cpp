#include "codec/zlib_deflate.h"

#include <isa-l/igzip_lib.h>

#include <cstdint>
#include <memory>

namespace {

constexpr int kCompressionLevel = 1;
constexpr size_t kLevelBufferSize = ISAL_DEF_LVL1_DEFAULT;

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
    const auto stream = std::make_unique_for_overwrite<isal_zstream>();
    isal_deflate_init(stream.get());
    stream->level = kCompressionLevel;
    stream->level_buf = levelBuffer.get();
    stream->level_buf_size = static_cast<uint32_t>(kLevelBufferSize);
    stream->gzip_flag = IGZIP_ZLIB;
    stream->end_of_stream = 1;
    stream->flush = NO_FLUSH;
    stream->next_in = const_cast<unsigned char*>(in);
    stream->avail_in = static_cast<uint32_t>(size);
    stream->next_out = out;
    stream->avail_out = static_cast<uint32_t>(capacity);
    if (isal_deflate_stateless(stream.get()) != COMP_OK) {
        return 0;
    }
    return stream->total_out;
}
