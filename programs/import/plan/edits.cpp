/*
 * Edits are named by index and marked bad rather than erased, so an index from AddEdit stays valid
 * while the list grows; marking one twice changes nothing.
 */
#include "import/plan/edits.h"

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
