// Paths as the programs read and write them: both '/' and '\\' separate
// directories, whatever the platform.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The position of the last separator, or npos when there is none.
inline size_t LastSeparator(std::string_view path)
{
    return path.find_last_of("/\\");
}

// The last component: the text after the last separator, or the whole path.
inline std::string_view LastPathPart(std::string_view path)
{
    const size_t separator = LastSeparator(path);
    return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

// The directory part: the text before the last separator, or "" when there
// is none.
inline std::string_view ParentPath(std::string_view path)
{
    const size_t separator = LastSeparator(path);
    return separator == std::string_view::npos ? std::string_view() : path.substr(0, separator);
}

// dir + "/" + name, without doubling a trailing slash; an empty dir gives the
// name alone.
inline std::string JoinPath(std::string_view dir, std::string_view name)
{
    std::string path(dir);
    if (!path.empty() && path.back() != '/') {
        path += '/';
    }
    path += name;
    return path;
}
