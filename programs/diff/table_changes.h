// The option tables compared where the frames do not show it: an animation
// of -ANIMS.OPT whose list of frame names changed, and the fields that the
// readers skip (8 bytes after each -INDEX.OPT name, 1035 bytes at the start
// of each -IMAGES.OPT entry), which the game may read.  Tables of the same
// bytes are not read.
#pragma once

#include "diff/changes.h"
#include "diff/side.h"

// anim-list-changed, then skipped-changed of -INDEX.OPT and of -IMAGES.OPT,
// each by animation or entry number.
void CompareTables(const DiffSide& before, const DiffSide& after, ChangeList* list);
