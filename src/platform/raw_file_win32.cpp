#include "platform/raw_file.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>

#include "platform/files.h"

RawFile::~RawFile()
{
    if (fd_ >= 0 && !createdPath_.empty()) {
        _close(fd_);
        fd_ = -1;
        RemoveFile(createdPath_.c_str());
        return;
    }
    Close();
}

bool RawFile::OpenForReading(const char* path)
{
    Close();
    fd_ = _open(path, _O_RDONLY | _O_BINARY | _O_NOINHERIT);
    return fd_ >= 0;
}

bool RawFile::CreateForWriting(const char* path)
{
    Close();
    // Opened without emptying it, so that the protected file can be
    // recognised before a single byte of it is lost; an existing file keeps
    // its contents until Close() cuts them at the end of what was written.
    writtenEnd_ = 0;
    fd_ = _open(path, _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
    existed_ = fd_ < 0 && errno == EEXIST;
    if (existed_) {
        fd_ = _open(path, _O_WRONLY | _O_BINARY | _O_NOINHERIT);
    }
    struct _stat64 info{};
    if (fd_ >= 0 && (_fstat64(fd_, &info) != 0 || (info.st_mode & _S_IFMT) != _S_IFREG || IsProtectedFile(path))) {
        _close(fd_);
        fd_ = -1;
    }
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
        const size_t chunk = count - done < INT_MAX ? count - done : INT_MAX;
        const int got = _read(fd_, bytes + done, static_cast<unsigned>(chunk));
        if (got <= 0) {
            break;
        }
        done += static_cast<size_t>(got);
    }
    return done;
}

size_t RawFile::ReadAt(int64_t offset, void* buffer, size_t count)
{
    // The runtime has no positioned read: seek there and back again.
    const int64_t here = fd_ < 0 ? -1 : _lseeki64(fd_, 0, SEEK_CUR);
    if (here < 0 || offset < 0 || _lseeki64(fd_, offset, SEEK_SET) < 0) {
        return 0;
    }
    const size_t done = Read(buffer, count);
    _lseeki64(fd_, here, SEEK_SET);
    return done;
}

int64_t RawFile::Seek(int64_t offset, int whence)
{
    if (fd_ < 0) {
        return -1;
    }
    return _lseeki64(fd_, offset, whence);
}

bool RawFile::WriteAt(int64_t offset, const void* data, size_t count)
{
    const int64_t here = fd_ < 0 ? -1 : _lseeki64(fd_, 0, SEEK_CUR);
    if (here < 0 || offset < 0 || _lseeki64(fd_, offset, SEEK_SET) < 0) {
        return false;
    }
    const auto* bytes = static_cast<const unsigned char*>(data);
    size_t done = 0;
    bool written = true;
    while (done < count) {
        const size_t chunk = count - done < INT_MAX ? count - done : INT_MAX;
        const int put = _write(fd_, bytes + done, static_cast<unsigned>(chunk));
        if (put <= 0) {
            written = false;
            break;
        }
        done += static_cast<size_t>(put);
    }
    _lseeki64(fd_, here, SEEK_SET);
    if (written) {
        writtenEnd_ = std::max(writtenEnd_, offset + static_cast<int64_t>(count));
    }
    return written;
}

bool RawFile::Close()
{
    if (fd_ < 0) {
        return true;
    }
    // A file that was there before ends where the writing ended.
    bool closed = createdPath_.empty() || !existed_ || _chsize_s(fd_, writtenEnd_) == 0;
    if (_close(fd_) != 0) {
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
