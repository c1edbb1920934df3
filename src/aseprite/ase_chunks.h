// The chunks of an .aseprite frame that the reader keeps, each parsed from
// its data (the bytes after the chunk's size and type) alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "aseprite/ase_file.h"

// The bytes of one chunk's data, read front to back; a read past the end
// fails and leaves `failed` set.
struct AseCursor {
    const unsigned char* data = nullptr;
    size_t size = 0;
    size_t at = 0;
    bool failed = false;

    bool Has(size_t count) const { return !failed && size - at >= count; }
};

uint8_t ReadAseByte(AseCursor* cursor);
uint16_t ReadAseWord(AseCursor* cursor);
uint32_t ReadAseDword(AseCursor* cursor);
void SkipAseBytes(AseCursor* cursor, size_t count);
std::string ReadAseString(AseCursor* cursor);

bool ReadLayerChunk(AseCursor* cursor, AseLayer* layer, std::string* error);
bool ReadTagsChunk(AseCursor* cursor, std::vector<AseTag>* tags, std::string* error);

// A cel of a sprite of `depth` bits a pixel; its pixels count against
// *pixelsLeft.
bool ReadCelChunk(AseCursor* cursor, uint16_t depth, int64_t* pixelsLeft, AseCel* cel, std::string* error);
