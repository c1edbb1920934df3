// The records an import changes, in file order, each with where its new data
// comes from: a file under files/, or a sheet's edits.
#pragma once

#include <cstdint>
#include <set>
#include <vector>

#include "import/import_context.h"
#include "import/output/new_container.h"

struct ChangeSource {
    const FileEdit* file = nullptr;
    const SheetTask* sheet = nullptr;
};

// The changes of the files under files/ without problems, then of `sheets`,
// each record once (a file first), sorted by where the record lies.
void BuildChanges(const ImportContext& context, const std::set<uint32_t>& sheets, std::vector<RecordChange>* changes,
                  std::vector<ChangeSource>* sources);
