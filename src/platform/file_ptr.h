// A buffered stream that closes itself.
#pragma once

#include <cstdio>
#include <memory>

struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};

using FilePtr = std::unique_ptr<FILE, FileCloser>;

// A stream buffer of our own size.  The C library takes the size given to
// setvbuf only together with a buffer, and keeps a small one of its own
// otherwise.  Declare the buffer before the stream it serves, so that the
// stream is closed (and written out) while the buffer still exists.
struct StreamBuffer {
    std::unique_ptr<char[]> bytes;
    size_t size = 0;
};

inline StreamBuffer MakeStreamBuffer(size_t size)
{
    return StreamBuffer{std::make_unique_for_overwrite<char[]>(size), size};
}

inline void UseStreamBuffer(FILE* file, StreamBuffer* buffer)
{
    std::setvbuf(file, buffer->bytes.get(), _IOFBF, buffer->size);
}
