#include "platform/raw_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/files.h"
#include "platform/posix_open.h"

RawFile::~RawFile()
{
    if (fd_ >= 0 && !createdPath_.empty()) {
        close(fd_);
        fd_ = -1;
        RemoveFile(createdPath_.c_str());
        return;
    }
    Close();
}

bool RawFile::OpenForReading(const char* path)
{
    Close();
    do {
        fd_ = open(path, O_RDONLY | O_CLOEXEC);
    } while (fd_ < 0 && errno == EINTR);
    return fd_ >= 0;
}

bool RawFile::CreateForWriting(const char* path)
{
    Close();
    // An existing file keeps its contents until Close() cuts them at the
    // end of what was written.
    // Bitmaps are mostly written over a file of their name: the bitmap file
    // of the frame before, renamed.
    fd_ = OpenExistingOutputDescriptor(path, &existed_, &existingSize_);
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
    size_t done = 0;
    while (done < count) {
        const ssize_t got = read(fd_, bytes + done, count - done);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        done += static_cast<size_t>(got);
    }
    return done;
}

size_t RawFile::ReadAt(int64_t offset, void* buffer, size_t count)
{
    if (fd_ < 0 || offset < 0) {
        return 0;
    }
    auto* bytes = static_cast<unsigned char*>(buffer);
    size_t done = 0;
    while (done < count) {
        const ssize_t got =
            pread(fd_, bytes + done, count - done, static_cast<off_t>(offset + static_cast<int64_t>(done)));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        done += static_cast<size_t>(got);
    }
    return done;
}

int64_t RawFile::Seek(int64_t offset, int whence)
{
    if (fd_ < 0) {
        return -1;
    }
    return static_cast<int64_t>(lseek(fd_, static_cast<off_t>(offset), whence));
}

bool RawFile::WriteAt(int64_t offset, const void* data, size_t count)
{
    if (fd_ < 0 || offset < 0) {
        return false;
    }
    const auto* bytes = static_cast<const unsigned char*>(data);
    size_t done = 0;
    while (done < count) {
        const ssize_t put =
            pwrite(fd_, bytes + done, count - done, static_cast<off_t>(offset + static_cast<int64_t>(done)));
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            return false;
        }
        done += static_cast<size_t>(put);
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
                  ftruncate(fd_, static_cast<off_t>(writtenEnd_)) == 0;
    // The descriptor is released even when close reports an error; retrying
    // could close a descriptor that another open has since reused.
    if (close(fd_) != 0) {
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
