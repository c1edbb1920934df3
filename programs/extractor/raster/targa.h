// FBitmap's reader of uncompressed 32-bit true-colour Targa files, with the
// TGA 2.0 footer's premultiplied-alpha flag: FBitmap::LoadTga (bitmap.h),
// defined in targa.cpp.
#pragma once

#include <cstddef>

#include "extractor/raster/bitmap.h"

// The fixed header at the file's start and the TGA 2.0 footer at its end.
inline constexpr size_t kTgaHeaderSize = 18;
inline constexpr size_t kTgaFooterSize = 26;
