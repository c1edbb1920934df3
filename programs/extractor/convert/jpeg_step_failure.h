// Why a JPEG step's output file could not be created, as its message says it.
#pragma once

#include <string>

#include "platform/files.h"

inline std::string CreateFailure(const std::string& name, const std::string& nativePath)
{
    return IsProtectedFile(nativePath.c_str()) ? name + " is the container file" : "cannot create " + name;
}
