// What the two decode ways share, and what each gives png_decode.cpp for the
// rows of png_decode.h.  Inside the decoder only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "codec/png_decode.h"

// The chunks the decode keeps (PLTE, tRNS) hold at most 768 bytes; a larger
// declared length of any other chunk than IDAT is only warned about by
// libpng, and the chunk is skipped.  The short way declines such a file.
inline constexpr size_t kPngMaxChunkBytes = size_t{1} << 20;

// Ancillary chunks libpng knows but the decode has no use for: gamma and
// colour profiles are not applied, text and other metadata are not kept.
// Each name is four letters and a NUL.
inline constexpr unsigned char kPngSkippedChunks[] = "bKGD\0cHRM\0eXIf\0gAMA\0hIST\0iCCP\0iTXt\0oFFs\0pCAL\0"
                                                     "pHYs\0sBIT\0sCAL\0sPLT\0sRGB\0tEXt\0tIME\0zTXt";
inline constexpr int kPngSkippedChunkCount = sizeof kPngSkippedChunks / 5;
static_assert(sizeof kPngSkippedChunks == 5 * kPngSkippedChunkCount);

// Row y of a picture the short way took; every row before it was given.
const unsigned char* NextShortWayRow(PngShortWay* way, uint32_t y);

// Row y of libpng's way, into `room` unless the picture is interlaced; every
// row before it was given.
const unsigned char* NextLibpngRow(PngLibpngWay* way, uint32_t y, unsigned char* room, std::string* error);
bool FinishLibpng(PngLibpngWay* way, std::string* error);
