#include "import/import_input.h"

#include <cstdint>
#include <cstdio>

#include "platform/files.h"
#include "platform/raw_file.h"

std::string ExportPath(const ImportInput& input, const std::string& relative)
{
    return input.exportDir + "/" + NativePath(relative.c_str());
}

// Read rather than mapped: most are frames of a few kilobytes, and a mapping
// of each would cost more than its copy, and on a machine with several
// processors stop every thread of the program at its unmapping.
bool ReadWholeFile(const std::string& path, std::vector<unsigned char>* bytes)
{
    RawFile file;
    if (IsDirectoryPath(path.c_str()) || !file.OpenForReading(path.c_str())) {
        return false;
    }
    const int64_t size = file.Seek(0, SEEK_END);
    if (size < 0 || static_cast<uint64_t>(size) > SIZE_MAX || file.Seek(0, SEEK_SET) != 0) {
        return false;
    }
    bytes->resize(static_cast<size_t>(size));
    return file.Read(bytes->data(), bytes->size()) == bytes->size();
}
