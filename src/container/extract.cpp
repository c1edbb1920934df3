#include "container/extract.h"

#include <algorithm>
#include <cinttypes>
#include <memory>
#include <utility>

#include "common/le.h"
#include "container/names.h"
#include "platform/files.h"

namespace {

// Record data moves to its file in chunks of this size, so memory does not
// grow with a record's size.
constexpr size_t kCopyChunk = size_t{1} << 20;

// Copies `size` bytes from `offset` of the container into `out`; returns the
// number of bytes that the container held.
uint64_t CopyRecordData(FILE* container, int64_t offset, uint32_t size, FILE* out, std::vector<unsigned char>* buffer)
{
    if (size == 0 || SeekFile(container, offset, SEEK_SET) != 0) {
        return 0;
    }
    uint64_t copied = 0;
    while (copied < size) {
        size_t want = static_cast<size_t>(std::min<uint64_t>(size - copied, kCopyChunk));
        if (buffer->size() < want) {
            buffer->resize(want);
        }
        size_t got = std::fread(buffer->data(), 1, want, container);
        std::fwrite(buffer->data(), 1, got, out);
        copied += got;
        if (got < want) {
            break;
        }
    }
    return copied;
}

}  // namespace

RunEnd ExtractFiles(FILE* file, const RecordTable& table, Extraction* result, PngStep convertPng)
{
    std::printf("Files list:\n");
    *result = Extraction();

    const int64_t directory = table.slots[0].offset;
    result->fileCount = ReadDirectoryCount(file, directory);

    std::vector<unsigned char> buffer;
    for (int32_t j = 0; j < result->fileCount; ++j) {
        FileEntry entry;
        // A name without its NUL is shown and then refused below.
        const bool terminated = ReadDirectoryEntry(file, directory, j, &entry);
        const char* name = entry.name.c_str();
        std::printf("ID: 0x%08x Name: %s\n", entry.id, name);

        const RecordInfo* record = FindRecord(table, entry.id);
        if (record == nullptr) {
            std::printf("Cannot find record for the file %s\n", name);
            return RunEndsWith(kFailedRun);
        }
        entry.size = record->size;
        entry.offset = record->offset;

        // No name may lead out of the working directory, replace the
        // converter that the run starts next, or overwrite the container
        // (which CreateOutputFile refuses).
        OutputFile out;
        if (terminated && IsSafeOutputName(name) && !IsConverterName(name)) {
            out = CreateOutputFile(NativePath(name).c_str());
        }
        if (!out) {
            std::fprintf(stderr, "Cannot create file %s\n", name);
            return RunEndsWith(kFailedRun);
        }
        const uint64_t copied = CopyRecordData(file, record->offset, record->size, out.get(), &buffer);
        // A file that could not be written completely (a full disk) is
        // removed, never left cut short under its name.
        if (!FinishOutputFile(std::move(out))) {
            std::fprintf(stderr, "Cannot write file %s\n", name);
            return RunEndsWith(kFailedRun);
        }
        if (copied < record->size) {
            std::fprintf(stderr, "Warning: the data of %s ends at the end of the container: %" PRIu64
                         " of %u bytes written\n", name, copied, record->size);
        }

        result->entries.push_back(entry);
        if (IsPngName(name)) {
            if (RunEnd end = convertPng(name, entry.id)) {
                return end;
            }
            ++result->pngCount;
        }
    }
    return RunGoesOn();
}
