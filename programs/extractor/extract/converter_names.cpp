#include "extractor/extract/converter_names.h"

#include "common/ascii_case.h"
#include "container/names.h"

bool IsConverterName(const char* name)
{
    // Empty and "." parts do not move away from the working directory, so
    // the name means the converter when its only other part is the
    // converter's file name.
    int named = 0;
    bool isConverter = false;
    ForEachNameComponent(name, [&](std::string_view part) {
        if (part.empty() || part == ".") {
            return true;
        }
        ++named;
        isConverter = EqualsIgnoringCase(part, "png2pnm.exe");
        return true;
    });
    return named == 1 && isConverter;
}
