// The edits found in an export directory: one per file of the export whose
// content differs from what the export wrote, and the problems that stop
// them.  With --keep-going an edit that has a problem is left out whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "common/problem.h"
#include "frames/frame_plan.h"
#include "import/input/export_manifest.h"

enum class EditKind { kFile, kSheetFile, kFrame, kAtlas, kAseprite };

struct Edit {
    EditKind kind = EditKind::kFrame;
    std::string path;  // in the export directory, '/' between names
    bool bad = false;  // it has a problem
};

// A frame to put back: from its frame file (decoded when its sheet is
// worked on) or cut out of an atlas or an .aseprite file (its pixels
// held).
struct FrameEdit {
    size_t edit = 0;
    size_t frame = 0;  // index into ExportManifest::frames
    const PlannedFrame* planned = nullptr;
    std::vector<unsigned char> rgba;  // empty: decode the edit's file
};

// Everything that goes back into one sheet record.
struct SheetTask {
    uint32_t id = 0;  // 0: frames with no sheet, whose changes cannot go back
    std::vector<FrameEdit> frames;
    bool hasSheetFile = false;
    size_t sheetFileEdit = 0;
};

// A file under files/ whose bytes become the data of record `id`.
struct FileEdit {
    size_t edit = 0;
    uint32_t id = 0;
};

struct EditSet {
    std::vector<Edit> edits;
    std::vector<Problem> problems;  // each item a path in the export directory
    std::vector<FileEdit> files;
    std::map<uint32_t, SheetTask> sheets;  // by record ID
};

size_t AddEdit(EditSet* set, EditKind kind, std::string path);
// Notes a problem and marks the edits it leaves out as bad (none: a problem
// of the run).
void AddEditProblem(EditSet* set, std::string item, std::string message, const std::vector<size_t>& leftOut);

// Marks each of the edits `leftOut` as bad.
void LeaveOutEdits(EditSet* set, const std::vector<size_t>& leftOut);
