// The option tables of a container: its entries named "-INDEX.OPT",
// "-ANIMS.OPT" and "-IMAGES.OPT" in any letter case, the last of a name
// counting, as the extraction would leave them, read by the extractor's own
// parsers.
#pragma once

#include <string>
#include <vector>

#include "common/problem.h"
#include "container/mapped_container.h"
#include "frames/frame_plan.h"
#include "frames/index_table.h"

struct OptionTables {
    RecordData index;
    RecordData anims;
    RecordData images;
    bool hasIndex = false;
    bool hasAnims = false;
    bool hasImages = false;
};

// Takes the entry as a table when its name is one; its record is `record`.
void NoteTable(const std::string& name, const RecordData& record, OptionTables* tables);

// Every table entry of the directory, for a run that writes no files.
OptionTables FindTables(const ContainerInput& input);

// The frames to export (PlanFrames) from the tables; *index holds the index
// table they refer to.  A missing table is a problem when another is there.
// With `input`, the pages of -IMAGES.OPT are let go as it is read, so that
// memory does not grow with the table.
std::vector<PlannedFrame> ReadFramePlan(const OptionTables& tables, int64_t maxPixels, IndexTable* index,
                                        std::vector<Problem>* problems, const ContainerInput* input = nullptr);
