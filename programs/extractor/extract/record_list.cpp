/*
 * Lists the container's records on the console and turns the outcome into a RunEnd that lets the
 * run go on or ends it as failed. ScanRecords works on bytes already in memory, while
 * ListContainerRecords starts from a path and passes its printers on as callbacks. Both share the
 * record printer and the out-of-range message.
 */
#include "extractor/extract/record_list.h"

#include <cinttypes>
#include <cstdio>

namespace {

void PrintRecordsHeading()
{
    std::printf("Records list:\n");
}

void PrintRecord(const RecordInfo& record)
{
    // The offset is cast because %08x takes an unsigned int; 4096 prints as 0x00001000.
    std::printf("ID: 0x%08x Offset: 0x%08x Size: 0x%08x\n", record.id, static_cast<uint32_t>(record.offset),
                record.size);
}

RunEnd RecordBeyondAddressable(int64_t beyond)
{
    std::printf("Unknown file format: a record at 0x%" PRIx64 " lies beyond the 2 GiB that a container can address\n",
                static_cast<uint64_t>(beyond));
    return RunEndsWith(kFailedRun);
}

}  // namespace

RunEnd ScanRecords(ByteSpan container, RecordTable* table)
{
    PrintRecordsHeading();
    int64_t beyond = 0;
    if (!ReadRecordTable(container, table, PrintRecord, &beyond)) {
        return RecordBeyondAddressable(beyond);
    }
    return RunGoesOn();
}

RunEnd ListContainerRecords(const char* path, ContainerInput* input)
{
    int64_t beyond = 0;
    switch (MapContainerRecords(path, input, RecordVisit{PrintRecordsHeading, PrintRecord}, &beyond)) {
    case ContainerFault::kNone:
        return RunGoesOn();
    case ContainerFault::kCannotOpen:
    case ContainerFault::kCannotRead:
        std::fprintf(stderr, "Cannot open file %s\n", path);
        return RunEndsWith(kFailedRun);
    case ContainerFault::kNotAContainer:
        std::printf("Unknown file format\n");
        return RunEndsWith(kFailedRun);
    case ContainerFault::kBeyondAddressable:
        return RecordBeyondAddressable(beyond);
    case ContainerFault::kNoDirectory:
        std::printf("Unknown file format: ID0002 was not found\n");
        return RunEndsWith(kFailedRun);
    }
    // Reached only by a value outside the listed cases, which also ends the run as failed.
    return RunEndsWith(kFailedRun);
}
