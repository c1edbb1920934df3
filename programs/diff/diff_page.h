// The page of a comparison, for people who would rather look than read:
// DIR/index.html with every changed frame old, new and marked, every changed
// animation playing old beside new, the added and removed frames and files
// listed; its pictures as PNG files beside it; and DIR/diff.json, every
// change as data.
#pragma once

#include <string>
#include <vector>

#include "diff/changes.h"
#include "diff/frame_changes.h"
#include "diff/side.h"
#include "platform/worker_pool.h"

// False with the reason in *error when the directory or a file of it cannot
// be written.  DIR is created when missing.
bool WriteDiffPage(const std::string& dir, const DiffSide& before, const DiffSide& after, const ChangeList& list,
                   const std::vector<ChangedFrame>& changed, WorkerPool* pool, std::string* error);

// diff.json's text: the two containers, every change and the counts.
std::string DiffJsonText(const DiffSide& before, const DiffSide& after, const ChangeList& list);
