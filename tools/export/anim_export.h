// The animations' files: for each animation with frames written, its frames
// in ascending number on a canvas of the largest frame's width and height,
// as %08x.webp, %08x.gif, and %08x.atlas.png with %08x.atlas.json, each as the
// settings ask.  Each animation is one job on a worker thread, which reads
// its frame files back and decodes each once for all of its files; only the
// GIF and the atlas keep the frames until their last one is in.
#pragma once

#include "export/export_context.h"

void ExportAnimations(ExportContext* context);
