// One container opened for reading only and mapped once: its record table
// and directory read from the mapping without printing, and its records'
// bytes taken from the same mapping.  A program that lists the records as
// they are read maps its container with MapContainerRecords and reads the
// directory itself; OpenContainerInput does both at once, quietly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/byte_cursor.h"
#include "container/directory.h"
#include "container/records.h"
#include "platform/file_ptr.h"
#include "platform/mapped_file.h"

inline ByteSpan SpanOf(const MappedFile& file)
{
    return ByteSpan{file.data, file.size};
}

struct ContainerInput {
    FilePtr file;  // held open as the protected file: nothing written may replace it
    MappedFile bytes;
    RecordTable records;
    std::vector<DirectoryItem> items;
    int32_t declaredItems = 0;  // the directory's entry count, which may claim more than it holds
};

// What stops a container from being read, in the order of the checks.
enum class ContainerFault {
    kNone,
    kCannotOpen,          // no protected file to read
    kCannotRead,          // it cannot be mapped
    kNotAContainer,       // its bytes do not begin with the magic
    kBeyondAddressable,   // a record lies beyond what 32-bit positions address
    kNoDirectory,         // no directory record
};

// The records as they are read: started() once the magic holds, before the
// first record, then seen(record) for each in file order.  Either may be
// empty.
struct RecordVisit {
    std::function<void()> started;
    std::function<void(const RecordInfo&)> seen;
};

// Maps the container that input->file holds open as `path` and reads its
// record table into input->records; the directory is not read.  For
// kBeyondAddressable, *beyond is the position of the record header at fault
// and the records before it are in the table.
ContainerFault MapContainerRecords(const char* path, ContainerInput* input, const RecordVisit& visit,
                                   int64_t* beyond);

// False with one sentence in *error when the container cannot be read at all:
// it cannot be opened, is not a container, reaches past what its positions
// can address, or has no directory record.  Directory entries lying wholly
// past the end of the file are not taken (declaredItems says how many were
// claimed).
bool OpenContainerInput(const std::string& path, ContainerInput* input, std::string* error);

// The bytes of record `id` that the file holds.
struct RecordData {
    const unsigned char* data = nullptr;
    size_t size = 0;      // what the file holds of it
    uint32_t stated = 0;  // the size its header states
};

// False when no record has that ID.
bool FindRecordData(const ContainerInput& input, uint32_t id, RecordData* record);

// Done with a record's bytes for now: their pages may leave the process's
// memory, so that a reader's memory does not grow with the container.
void ReleaseRecordData(const ContainerInput& input, const RecordData& record);

// The same for every byte of the container: after a pass that touched a
// little of every part of it (the record scan, the tables).
void ReleaseContainerBytes(const ContainerInput& input);
