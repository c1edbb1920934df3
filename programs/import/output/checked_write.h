// The new container written under a temporary name beginning with a dot
// beside the output, read back, and only then given the output's name; or,
// for a dry run, each change's data made and measured without writing.
#pragma once

#include <string>
#include <vector>

#include "import/output/change_data.h"

// False with one sentence in *error; nothing is then left at either name.
bool WriteCheckedContainer(ImportContext* context, std::vector<RecordChange>* changes, ChangeMaker* maker,
                           std::string* error);

// The plan without writing; false with one sentence in *error.
bool MeasureChanges(std::vector<RecordChange>* changes, ChangeMaker* maker, std::string* error);
