#include "import/plan/edits.h"

#include <utility>

size_t AddEdit(EditSet* set, EditKind kind, std::string path)
{
    set->edits.push_back(Edit{kind, std::move(path), false});
    return set->edits.size() - 1;
}

void AddImportProblem(EditSet* set, std::string item, std::string message, std::vector<size_t> edits)
{
    for (size_t edit : edits) {
        set->edits[edit].bad = true;
    }
    set->problems.push_back(ImportProblem{std::move(item), std::move(message), std::move(edits)});
}

