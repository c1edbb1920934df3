// The animations: one %08x.webp for each animation with frames written, its
// frames in ascending number on a canvas of the largest frame's width and
// height.  Each is encoded on a worker thread from the frame files just
// written, so that no more than one animation's frames are held at a time.
#pragma once

#include "export/export_context.h"

void ExportAnimations(ExportContext* context);
