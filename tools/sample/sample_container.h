// The sample container: three sprite sheets, two text files and the three
// option tables that cut the sheets into six animations.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "writer/container_writer.h"

// Record ID of the first file; the others follow in directory order.
inline constexpr uint32_t kSampleFirstId = 0x10;

// The files in directory order.  False when a sheet cannot be encoded.
bool BuildSampleFiles(std::vector<ContainerFile>* files);

// A one-line description of the sample for the generator's console.
std::string SampleSummary();
