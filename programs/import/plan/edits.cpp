#include "import/plan/edits.h"

#include <cstdio>
#include <utility>

size_t AddEdit(EditSet* set, EditKind kind, std::string path)
{
    set->edits.push_back(Edit{kind, std::move(path), false});
    return set->edits.size() - 1;
}

void AddEditProblem(EditSet* set, std::string item, std::string message, const std::vector<size_t>& leftOut)
{
    LeaveOutEdits(set, leftOut);
    NoteProblem(&set->problems, std::move(item), std::move(message));
}

void LeaveOutEdits(EditSet* set, const std::vector<size_t>& leftOut)
{
    for (size_t edit : leftOut) {
        set->edits[edit].bad = true;
    }
}

std::string HexId(uint32_t id)
{
    char text[16];
    std::snprintf(text, sizeof text, "%08x", id);
    return text;
}

std::string ExportedFramePath(uint32_t animation, uint32_t number)
{
    char path[32];
    std::snprintf(path, sizeof path, "%08x/%08x.png", animation, number);
    return path;
}
