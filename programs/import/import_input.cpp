#include "import/import_input.h"

#include "platform/files.h"
#include "platform/mapped_file.h"

std::string ExportPath(const ImportInput& input, const std::string& relative)
{
    return input.exportDir + "/" + NativePath(relative.c_str());
}

bool ReadWholeFile(const std::string& path, std::vector<unsigned char>* bytes)
{
    MappedFile file;
    if (IsDirectoryPath(path.c_str()) || !MapFileForReading(path.c_str(), &file)) {
        return false;
    }
    bytes->assign(file.data, file.data + file.size);
    return true;
}
