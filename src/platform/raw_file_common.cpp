// RawFile for both platforms, over the descriptor calls of native_files.h.
#include "platform/raw_file.h"

#include <algorithm>

#include "platform/files.h"
#include "platform/native_files.h"

namespace {

// Calls move(done) for the bytes from `done` on until all `count` are moved
// or a call moves nothing; gives the bytes moved.
template <typename Move>
size_t MoveAll(size_t count, Move move)
{
    size_t done = 0;
    while (done < count) {
        const int64_t moved = move(done);
        if (moved <= 0) {
            break;
        }
        done += static_cast<size_t>(moved);
    }
    return done;
}

}  // namespace

RawFile::~RawFile()
{
    if (fd_ >= 0 && !createdPath_.empty()) {
        CloseDescriptor(fd_);
        fd_ = -1;
        RemoveFile(createdPath_.c_str());
        return;
    }
    Close();
}

bool RawFile::OpenForReading(const char* path)
{
    Close();
    fd_ = OpenInputDescriptor(path);
    return fd_ >= 0;
}

bool RawFile::CreateForWriting(const char* path)
{
    Close();
    // An existing file keeps its contents until Close() cuts them at the
    // end of what was written.  Bitmaps are mostly written over a file of
    // their name: the bitmap file of the frame before, renamed.
    fd_ = OpenExistingOutputDescriptor(path, &existed_, &existingSize_);
    writtenEnd_ = 0;
    if (fd_ >= 0) {
        createdPath_ = path;
    }
    return fd_ >= 0;
}

bool RawFile::CreateNewForWriting(const char* path)
{
    Close();
    fd_ = OpenOutputDescriptor(path, true, &existed_);
    existingSize_ = 0;
    writtenEnd_ = 0;
    if (fd_ >= 0) {
        createdPath_ = path;
    }
    return fd_ >= 0;
}

size_t RawFile::Read(void* buffer, size_t count)
{
    if (fd_ < 0) {
        return 0;
    }
    auto* bytes = static_cast<unsigned char*>(buffer);
    return MoveAll(count, [&](size_t done) { return ReadDescriptor(fd_, bytes + done, count - done); });
}

size_t RawFile::ReadAt(int64_t offset, void* buffer, size_t count)
{
    if (fd_ < 0 || offset < 0) {
        return 0;
    }
    auto* bytes = static_cast<unsigned char*>(buffer);
    return MoveAll(count, [&](size_t done) {
        return ReadDescriptorAt(fd_, offset + static_cast<int64_t>(done), bytes + done, count - done);
    });
}

int64_t RawFile::Seek(int64_t offset, int whence)
{
    if (fd_ < 0) {
        return -1;
    }
    return SeekDescriptor(fd_, offset, whence);
}

bool RawFile::WriteAt(int64_t offset, const void* data, size_t count)
{
    if (fd_ < 0 || offset < 0) {
        return false;
    }
    const auto* bytes = static_cast<const unsigned char*>(data);
    const size_t written = MoveAll(count, [&](size_t done) {
        return WriteDescriptorAt(fd_, offset + static_cast<int64_t>(done), bytes + done, count - done);
    });
    if (written != count) {
        return false;
    }
    writtenEnd_ = std::max(writtenEnd_, offset + static_cast<int64_t>(count));
    return true;
}

bool RawFile::Close()
{
    if (fd_ < 0) {
        return true;
    }
    // A file that was there before ends where the writing ended; one no
    // longer than that already does.
    bool closed = createdPath_.empty() || !existed_ || existingSize_ <= writtenEnd_ ||
                  ResizeDescriptor(fd_, writtenEnd_);
    if (!CloseDescriptor(fd_)) {
        closed = false;
    }
    fd_ = -1;
    existed_ = false;
    if (!closed && !createdPath_.empty()) {
        RemoveFile(createdPath_.c_str());
    }
    createdPath_.clear();
    return closed;
}
