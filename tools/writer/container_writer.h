// Builds container files byte by byte: the file header, records, the
// directory record, and raw pieces for deliberately broken files.  Used by
// the tests and by the sample generator.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

using Bytes = std::vector<unsigned char>;

void AppendLe32(Bytes* out, uint32_t value);
void AppendText(Bytes* out, const std::string& text);  // without a NUL

// "MQDB" followed by the 24 bytes that readers skip.
Bytes ContainerHeader();

// A record header stating `size` data bytes, without the data.
void AppendRecordHeader(Bytes* out, uint32_t id, uint32_t size);

// A complete record: its header and `data`.
void AppendRecord(Bytes* out, uint32_t id, const Bytes& data);

// The directory record's data: the entry count, then per entry a 256-byte
// name field (the name, NUL padded; longer names are cut to fill the field)
// and the record ID.
struct DirectoryEntry {
    std::string name;
    uint32_t id = 0;
};
Bytes DirectoryData(const std::vector<DirectoryEntry>& entries);

// A whole container: a directory record (ID 2) first, then one record per
// file with IDs from `firstId` upwards, in order.
struct ContainerFile {
    std::string name;
    Bytes data;
};
Bytes BuildContainer(const std::vector<ContainerFile>& files, uint32_t firstId = 0x10);

bool WriteBytesToFile(const std::string& path, const Bytes& bytes);
