// The records of a container file as the tests read them back: every record
// in file order, by the format's own layout, for checks of a container a
// program wrote byte by byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "writer/container_writer.h"

struct RecordSpan {
    uint32_t id = 0;
    size_t header = 0;  // where the record header starts
    uint32_t size = 0;  // as its header states
};

// Every record from byte 28 on, up to the first that is not "MQRC" or whose
// header the file cuts short.
std::vector<RecordSpan> ListRecords(const Bytes& container);

// The data of the first record with `id` (what the file holds of it).
Bytes RecordData(const Bytes& container, uint32_t id);

// The container with the first record of `id` holding `data` instead: its
// header kept but for its size field.
Bytes WithRecordData(const Bytes& container, uint32_t id, const Bytes& data);

// The colour type and bit depth of a PNG file's header.
int PngColourType(const Bytes& png);
int PngBitDepth(const Bytes& png);
