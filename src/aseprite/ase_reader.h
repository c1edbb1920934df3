// Reads an .aseprite file from its bytes, which may be hostile: every size,
// count and offset is checked against the bytes present, and the cels'
// pixels together may hold at most `maxPixels` pixels.  Image, linked and
// tilemap cels are kept (a tilemap cel without its tiles); chunks it does not
// need are passed over.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "aseprite/ase_file.h"

bool ReadAseFile(const unsigned char* data, size_t size, int64_t maxPixels, AseFile* file, std::string* error);

// The cel of `layer` that frame `frame` shows, a linked cel followed to the
// cel it links to; null when the frame has none there.
const AseCel* ShownCel(const AseFile& file, size_t frame, uint16_t layer);
