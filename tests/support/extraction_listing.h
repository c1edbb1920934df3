// The lines a run prints while it scans and extracts a container.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "writer/container_writer.h"

// A record as the scan lists it.
struct ListedRecord {
    uint32_t id = 0;
    uint32_t size = 0;
};

// "Records list:" and a line per record, for records stored one after
// another from the end of the container header on.
std::string RecordsListing(const std::vector<ListedRecord>& records);

// What a run prints up to the end of the extraction of a container that
// BuildContainer(files, firstId) made, when every file is extracted: the
// records, then "Files list:" and a line per file, each PNG file's followed
// by its conversion's (a converter that prints nothing).
std::string ExtractionListing(const std::vector<ContainerFile>& files, uint32_t firstId = 0x10);
