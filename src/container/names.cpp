/*
 * Judges names by their text alone, before anything is opened: whether one may be written to, and
 * whether it ends as a PNG.
 */
#include "container/names.h"

#include <cstring>
#include <string_view>

#include "common/ascii_case.h"
#include "platform/native_names.h"

bool IsSafeOutputName(const char* name)
{
    std::string_view text(name);
    if (!text.empty() && IsNameSeparator(text[0])) {
        return false;
    }
    if (text.size() >= 2 && ((text[0] >= 'a' && text[0] <= 'z') || (text[0] >= 'A' && text[0] <= 'Z')) &&
        text[1] == ':') {
        return false;
    }
    // Whole components are compared, so "a..b" passes while "a/../b" splits into "a", ".." and "b"
    // and is refused.
    return ForEachNameComponent(text, [](std::string_view part) { return part != ".."; }) &&
           IsNativeNameAllowed(name);
}

bool IsPngName(const char* name)
{
    std::string_view text(name);
    return text.size() > 4 && EqualsIgnoringCase(text.substr(text.size() - 4), ".PNG");
}
