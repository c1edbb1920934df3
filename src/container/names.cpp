#include "container/names.h"

#include <cstring>
#include <string_view>

#include "common/ascii_case.h"
#include "platform/native_names.h"

namespace {

bool IsSeparator(char c)
{
    return c == '/' || c == '\\';
}

// Calls visit(component) for every part of `name` between separators, empty
// parts included; stops early when visit returns false.
template <typename Visit>
bool ForEachComponent(std::string_view name, Visit visit)
{
    size_t start = 0;
    for (size_t i = 0; i <= name.size(); ++i) {
        if (i == name.size() || IsSeparator(name[i])) {
            if (!visit(name.substr(start, i - start))) {
                return false;
            }
            start = i + 1;
        }
    }
    return true;
}

}  // namespace

bool IsSafeOutputName(const char* name)
{
    std::string_view text(name);
    if (!text.empty() && IsSeparator(text[0])) {
        return false;
    }
    if (text.size() >= 2 && ((text[0] >= 'a' && text[0] <= 'z') || (text[0] >= 'A' && text[0] <= 'Z')) &&
        text[1] == ':') {
        return false;
    }
    return ForEachComponent(text, [](std::string_view part) { return part != ".."; }) &&
           IsNativeNameAllowed(name);
}

bool IsPngName(const char* name)
{
    std::string_view text(name);
    return text.size() > 4 && EqualsIgnoringCase(text.substr(text.size() - 4), ".PNG");
}

bool IsConverterName(const char* name)
{
    // Empty and "." parts do not move away from the working directory, so
    // the name means the converter when its only other part is the
    // converter's file name.
    int named = 0;
    bool isConverter = false;
    ForEachComponent(name, [&](std::string_view part) {
        if (part.empty() || part == ".") {
            return true;
        }
        ++named;
        isConverter = EqualsIgnoringCase(part, "png2pnm.exe");
        return true;
    });
    return named == 1 && isConverter;
}
