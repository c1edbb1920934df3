// The file-system operations of files.h that both platforms share, over the
// system calls of native_files.h.
#include "platform/files.h"

#include <optional>
#include <utility>

#include "platform/native_files.h"

// Guards one file by identity rather than by name: OpenProtectedContainer records its volume and
// index, and later operations compare these with whatever a path or descriptor leads to. Until
// that record exists, nothing counts as protected. An output stream runs from CreateOutputFile to
// FinishOutputFile, or to its deleter when dropped; both remove an incomplete file through
// RemoveFile, so the same check applies there.
std::string NativePath(const char* name)
{
    std::string path(name);
    for (char& c : path) {
        if (c == '/' || c == '\\') {
            // The first separator is the one written: on Windows, where the list starts with a
            // backslash, a/b becomes a\b.
            c = kPathSeparators[0];
        }
    }
    return path;
}

namespace {

// The container's identity, recorded once by OpenProtectedContainer and only
// read afterwards.
std::optional<FileIdentity> protectedFile;

bool IsProtected(const FileFacts& facts)
{
    return protectedFile && facts.identity && facts.identity->volume == protectedFile->volume &&
           facts.identity->index == protectedFile->index;
}

}  // namespace

FilePtr OpenProtectedContainer(const char* path)
{
    FilePtr file(std::fopen(path, "rb"));
    FileFacts facts;
    // On POSIX fopen can open a directory for reading, hence the check of its kind.
    if (!file || !DescribeStream(file.get(), &facts) || facts.kind == FileKind::kDirectory || !facts.identity) {
        return nullptr;
    }
    protectedFile = facts.identity;
    return file;
}

bool IsProtectedFile(const char* path)
{
    FileFacts facts;
    // A path that cannot be described gives false, so a target that does not exist yet passes the
    // check in ReplaceFileWith.
    return protectedFile && DescribePath(path, &facts) && IsProtected(facts);
}

// Judges the open descriptor, so the answer holds for the very file about to be written, even if
// its name changes meanwhile. `size` may be null and is set only on success.
bool IsWritableTarget(int fd, int64_t* size)
{
    FileFacts facts;
    if (!DescribeDescriptor(fd, &facts) || facts.kind != FileKind::kRegular || IsProtected(facts)) {
        return false;
    }
    if (size != nullptr) {
        *size = facts.size;
    }
    return true;
}

bool IsDirectoryPath(const char* path)
{
    FileFacts facts;
    return DescribePath(path, &facts) && facts.kind == FileKind::kDirectory;
}

bool RemoveFile(const char* path)
{
    return !IsProtectedFile(path) && DeleteName(path);
}

bool MoveFileNoReplace(const char* from, const char* to)
{
    // The move never replaces an existing target, so the protected file
    // cannot be the target's victim; only moving it away is refused.
    return !IsProtectedFile(from) && MoveWithoutReplacing(from, to);
}

bool MoveOwnFileNoReplace(const char* from, const char* to)
{
    return MoveWithoutReplacing(from, to);
}

bool ReplaceFileWith(const char* from, const char* to)
{
    return !IsProtectedFile(from) && !IsProtectedFile(to) && MoveReplacing(from, to);
}

bool ReplaceOwnFileWith(const char* from, const char* to)
{
    return !IsProtectedFile(to) && MoveReplacing(from, to);
}

void OutputFileDiscard::operator()(FILE* file) const
{
    std::fclose(file);
    RemoveFile(path.c_str());
}

OutputFile CreateOutputFile(const char* path)
{
    bool existed = false;
    const int fd = OpenOutputDescriptor(path, true, &existed);
    if (fd < 0) {
        return nullptr;
    }
    FILE* file = OpenOutputStream(fd);
    if (file == nullptr) {
        // No stream took over the descriptor, so it is closed here.
        CloseDescriptor(fd);
        RemoveFile(path);
        return nullptr;
    }
    return OutputFile(file, OutputFileDiscard{path});
}

bool FinishOutputFile(OutputFile file)
{
    const std::string path = std::move(file.get_deleter().path);
    // Releasing disarms the deleter, which would otherwise close the stream a second time.
    FILE* stream = file.release();
    // ferror also catches a write that failed earlier, which a later successful flush would not
    // report.
    const bool flushed = std::fflush(stream) == 0 && std::ferror(stream) == 0;
    // fclose stands first in the condition so that it runs even after a failed flush.
    if (std::fclose(stream) != 0 || !flushed) {
        RemoveFile(path.c_str());
        return false;
    }
    return true;
}

bool CreateEmptyTemporaryFile(std::string* pattern)
{
    const int fd = CreateTemporaryFile(pattern);
    return fd >= 0 && CloseDescriptor(fd);
}
