// What the process services of both platforms share (process.h).
#include "platform/process.h"

#include "platform/native_files.h"

std::string RunningProgramDirectory()
{
    std::string directory = RunningProgramFile();
    const size_t separator = directory.find_last_of(kPathSeparators);
    if (separator == std::string::npos) {
        return "";
    }
    // A program in a root directory ("/", "C:\") keeps the root's
    // separator: "C:" alone would name the drive's current directory.
    const bool root = separator == directory.find_first_of(kPathSeparators);
    directory.resize(root ? separator + 1 : separator);
    return directory;
}
