// Rules for names taken from a container or an option table.
#pragma once

#include <cstddef>
#include <string_view>

// True for '/' and '\\', the separators of a name as read.
inline bool IsNameSeparator(char c)
{
    return c == '/' || c == '\\';
}

// Calls visit(component) for every part of `name` between separators, empty
// parts included; stops early, giving false, when visit returns false.
template <typename Visit>
bool ForEachNameComponent(std::string_view name, Visit visit)
{
    size_t start = 0;
    for (size_t i = 0; i <= name.size(); ++i) {
        if (i == name.size() || IsNameSeparator(name[i])) {
            if (!visit(name.substr(start, i - start))) {
                return false;
            }
            start = i + 1;
        }
    }
    return true;
}

// True when writing to `name` stays inside the working directory: no leading
// separator ('/' or '\\'), no drive prefix ("C:"), no ".." component, and
// the file system takes the name as it stands (IsNativeNameAllowed).
bool IsSafeOutputName(const char* name);

// True when `name` is longer than 4 characters and ends in ".PNG", case ignored.
bool IsPngName(const char* name);
