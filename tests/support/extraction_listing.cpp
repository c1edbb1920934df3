/*
 * Works out the expected output from the files' names and sizes alone, without reading a
 * container. ExtractionListing puts the directory record before the files' records and has
 * RecordsListing format them.
 */
#include "support/extraction_listing.h"

#include <cstdio>

namespace {

constexpr uint32_t kContainerHeaderSize = 28;
constexpr uint32_t kRecordHeaderSize = 28;
constexpr uint32_t kDirectoryEntrySize = 260;

}  // namespace

std::string RecordsListing(const std::vector<ListedRecord>& records)
{
    std::string out = "Records list:\n";
    uint32_t offset = kContainerHeaderSize;
    for (const ListedRecord& record : records) {
        // The offset printed is that of the data, past the record's header: 56 for the first
        // record, and 56 + 10 + 28 = 94 for the second if the first holds 10 bytes.
        offset += kRecordHeaderSize;
        char line[128];
        std::snprintf(line, sizeof line, "ID: 0x%08x Offset: 0x%08x Size: 0x%08x\n", record.id, offset, record.size);
        out += line;
        offset += record.size;
    }
    return out;
}

std::string ExtractionListing(const std::vector<ContainerFile>& files, uint32_t firstId)
{
    // The directory grows with the number of files: two files make 4 + 2 * 260 = 524 bytes.
    std::vector<ListedRecord> records = {{2, 4 + kDirectoryEntrySize * static_cast<uint32_t>(files.size())}};
    for (size_t i = 0; i < files.size(); ++i) {
        records.push_back({firstId + static_cast<uint32_t>(i), static_cast<uint32_t>(files[i].data.size())});
    }
    std::string out = RecordsListing(records) + "Files list:\n";
    for (size_t i = 0; i < files.size(); ++i) {
        char line[64];
        // Record 0 is the directory, so file i has record i + 1.
        std::snprintf(line, sizeof line, "ID: 0x%08x Name: ", records[i + 1].id);
        const std::string& name = files[i].name;
        out += line + name + "\n";
        // A file named just ".png" gets no conversion line, nor does a mixed spelling such as
        // ".Png".
        if (name.size() > 4 && (name.ends_with(".png") || name.ends_with(".PNG"))) {
            out += name + " converting...done\n";
        }
    }
    return out;
}
