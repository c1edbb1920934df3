#include "platform/native_names.h"

#include <string_view>

#include "common/ascii_case.h"

namespace {

// True when `part` names one of the devices that exist in every directory,
// with or without an extension ("NUL", "con.txt", "COM1.tar.gz").
bool IsDeviceName(std::string_view part)
{
    static constexpr std::string_view kDevices[] = {
        "CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7",
        "COM8", "COM9", "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9",
    };
    std::string_view stem = part.substr(0, part.find('.'));
    // Blanks before the extension do not make it another name.
    while (!stem.empty() && stem.back() == ' ') {
        stem.remove_suffix(1);
    }
    for (std::string_view device : kDevices) {
        if (EqualsIgnoringCase(stem, device)) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool IsNativeNameAllowed(const char* name)
{
    std::string_view text(name);
    // A colon names an alternate data stream (the drive prefix is refused
    // by the shared rule already).
    if (text.find(':') != std::string_view::npos) {
        return false;
    }
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != '/' && text[i] != '\\') {
            continue;
        }
        std::string_view part = text.substr(start, i - start);
        start = i + 1;
        if (part.empty() || part == ".") {
            continue;
        }
        // Windows drops trailing dots and blanks, so the file would get
        // another name than the one asked for.
        if (part.back() == '.' || part.back() == ' ' || IsDeviceName(part)) {
            return false;
        }
    }
    return true;
}
