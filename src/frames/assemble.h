// Frame assembly: every frame of "-IMAGES.OPT" cut out of its sheet and stored
// as "%08x/%08x.jpg" (animation, frame) in the working directory.
#pragma once

#include "common/run_end.h"
#include "frames/index_table.h"

RunEnd AssembleFrames(const IndexTable& table);
