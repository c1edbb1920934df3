#include "extractor/extract/extract.h"

#include <algorithm>
#include <cinttypes>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "common/ascii_case.h"
#include "common/path_parts.h"
#include "container/mapped_container.h"
#include "container/names.h"
#include "extractor/extract/converter_names.h"
#include "platform/files.h"

namespace {

// Record data moves to its file in chunks of this size.
constexpr size_t kCopyChunk = size_t{4} << 20;
// The container's pages leave the process's memory each time this much data
// has been copied, so memory grows neither with a record's size nor with the
// container's.  Letting pages go stops every thread of the process for a
// moment, so it is not done for each file; a page still needed is read
// again from the file.
constexpr size_t kReleaseBatch = size_t{32} << 20;

// The mapped container, and how much was copied from it since its pages last
// went.
struct RecordSource {
    const MappedFile& container;
    size_t copied = 0;
};

void ReleaseCopied(RecordSource* source)
{
    if (source->copied > 0) {
        ReleaseFileBytes(source->container, 0, source->container.size);
    }
    source->copied = 0;
}

void NoteCopied(RecordSource* source, size_t bytes)
{
    source->copied += bytes;
    if (source->copied >= kReleaseBatch) {
        ReleaseCopied(source);
    }
}

// Copies `size` bytes from `offset` of the container into `out`; returns the
// number of bytes that the container held.
uint64_t CopyRecordData(RecordSource* source, int64_t offset, uint32_t size, FILE* out)
{
    const MappedFile& container = source->container;
    if (size == 0 || offset < 0 || static_cast<uint64_t>(offset) >= container.size) {
        return 0;
    }
    const size_t start = static_cast<size_t>(offset);
    const size_t held = static_cast<size_t>(std::min<uint64_t>(size, container.size - start));
    for (size_t done = 0; done < held;) {
        const size_t chunk = std::min(held - done, kCopyChunk);
        std::fwrite(container.data + start + done, 1, chunk, out);
        NoteCopied(source, chunk);
        done += chunk;
    }
    return held;
}

// How far the directory is searched for the next PNG file to write ahead.
constexpr int32_t kLookAhead = 64;

enum class EntryWrite { kWritten, kNotCreated, kNotWritten };

// Writes the record's data into the file `path`, created or emptied;
// `copied` is the number of bytes that the container held.
EntryWrite WriteEntryFile(RecordSource* source, const RecordInfo& record, const char* path, uint64_t* copied)
{
    OutputFile out = CreateOutputFile(path);
    if (!out) {
        return EntryWrite::kNotCreated;
    }
    *copied = CopyRecordData(source, record.offset, record.size, out.get());
    // A file that could not be written completely (a full disk) is
    // removed, never left cut short under its name.
    return FinishOutputFile(std::move(out)) ? EntryWrite::kWritten : EntryWrite::kNotWritten;
}

// One file written before its entry's turn.
struct WrittenAhead {
    int32_t index = -1;  // its directory entry
    std::string path;    // the file, while the run would have to take it back
    uint64_t copied = 0;
};

// The next PNG file of the directory and the entries before it, written
// before their turns; empty when none are.
struct FilesAhead {
    std::vector<WrittenAhead> files;
};

// Removes the files written ahead of their turns that are still the run's to
// take back.
void RemoveFilesAhead(FilesAhead* ahead)
{
    for (const WrittenAhead& file : ahead->files) {
        if (!file.path.empty()) {
            RemoveFile(file.path.c_str());
        }
    }
    ahead->files.clear();
}

// The sheet being converted: its PNG file and the files its conversion
// writes, replaces or removes, which no file written ahead may be.
struct SheetInTurn {
    std::string_view name;
    uint32_t id = 0;
};

// True when entry `entry` may be written before its turn, that is before the
// sheet in turn is written: the run cannot end on it, it lands beside the
// other files, no file of its name exists yet (so that taking it back leaves
// things as they were) and it is none of the sheet's files nor a converter's
// output ("$$tmp$$.$$$", "$$tmp$$.XXXXXX").
bool MayWriteAhead(const FileEntry& entry, bool terminated, const RecordInfo* record, const SheetInTurn& sheet,
                   const std::string& path)
{
    const char* name = entry.name.c_str();
    if (!terminated || record == nullptr || !IsSafeOutputName(name) || IsConverterName(name) ||
        entry.name.find_first_of("/\\") != std::string::npos) {
        return false;
    }
    char bmpName[16];
    char jpegName[16];
    std::snprintf(bmpName, sizeof bmpName, "%08x.bmp", sheet.id);
    std::snprintf(jpegName, sizeof jpegName, "%08x.jpg", sheet.id);
    return !StartsIgnoringCase(entry.name, kConverterOutputStem) && !EqualsIgnoringCase(entry.name, LastPathPart(sheet.name)) &&
           !EqualsIgnoringCase(entry.name, bmpName) && !EqualsIgnoringCase(entry.name, jpegName) &&
           !PathMayExist(path.c_str());
}

// Writes the next PNG entry after entry `j`, and every entry between, ahead
// of their turns when that is safe for each (MayWriteAhead); gives the PNG
// entry's name, or null with nothing written ahead.
const char* WriteNextPngAhead(RecordSource* source, const RecordTable& table, int32_t count, int32_t j,
                              const SheetInTurn& sheet, FilesAhead* ahead, std::string* nextName)
{
    const ByteSpan bytes = SpanOf(source->container);
    const int64_t directory = table.slots[0].offset;
    // The files written ahead before this sheet have all had their turns.
    ahead->files.clear();
    for (int32_t m = j + 1; m < count && m <= j + kLookAhead; ++m) {
        FileEntry entry;
        const bool terminated = ReadDirectoryEntry(bytes, directory, m, &entry);
        const RecordInfo* record = FindRecord(table, entry.id);
        const std::string path = NativePath(entry.name.c_str());
        WrittenAhead written{m, path, 0};
        if (!MayWriteAhead(entry, terminated, record, sheet, path) ||
            WriteEntryFile(source, *record, path.c_str(), &written.copied) != EntryWrite::kWritten) {
            break;
        }
        ahead->files.push_back(std::move(written));
        if (IsPngName(entry.name.c_str())) {
            *nextName = entry.name;
            return nextName->c_str();
        }
    }
    RemoveFilesAhead(ahead);
    return nullptr;
}

// Lets go of the conversion started ahead and removes the files written
// ahead of their turns, if any.
void TakeBack(FilesAhead* ahead, const PngStep& step)
{
    if (step.dropAhead) {
        step.dropAhead();
    }
    RemoveFilesAhead(ahead);
}

// The file of entry `j` when it was written ahead of its turn: from here on
// it is the run's as any other.
bool TakeWrittenAhead(FilesAhead* ahead, int32_t j, uint64_t* copied)
{
    for (WrittenAhead& file : ahead->files) {
        if (file.index == j && !file.path.empty()) {
            file.path.clear();
            *copied = file.copied;
            return true;
        }
    }
    return false;
}

// Writes entry `j`'s file at its turn, unless it was written ahead; prints
// the message of a file that cannot be written.
RunEnd WriteEntryInTurn(RecordSource* source, const FileEntry& entry, bool terminated,
                        const RecordInfo& record, int32_t j, FilesAhead* ahead)
{
    const char* name = entry.name.c_str();
    uint64_t copied = 0;
    if (!TakeWrittenAhead(ahead, j, &copied)) {
        // No name may lead out of the working directory, replace the
        // converter that the run starts next, or overwrite the container
        // (which CreateOutputFile refuses).
        const bool allowed = terminated && IsSafeOutputName(name) && !IsConverterName(name);
        const EntryWrite written =
            allowed ? WriteEntryFile(source, record, NativePath(name).c_str(), &copied) : EntryWrite::kNotCreated;
        if (written == EntryWrite::kNotCreated) {
            std::fprintf(stderr, "Cannot create file %s\n", name);
            return RunEndsWith(kFailedRun);
        }
        if (written == EntryWrite::kNotWritten) {
            std::fprintf(stderr, "Cannot write file %s\n", name);
            return RunEndsWith(kFailedRun);
        }
    }
    if (copied < record.size) {
        std::fprintf(stderr, "Warning: the data of %s ends at the end of the container: %" PRIu64
                     " of %u bytes written\n", name, copied, record.size);
    }
    return RunGoesOn();
}

RunEnd ExtractEntries(RecordSource* source, const RecordTable& table, Extraction* result, const PngStep& step,
                      FilesAhead* ahead)
{
    const ByteSpan bytes = SpanOf(source->container);
    const int64_t directory = table.slots[0].offset;
    result->fileCount = ReadDirectoryCount(bytes, directory);
    for (int32_t j = 0; j < result->fileCount; ++j) {
        FileEntry entry;
        // A name without its NUL is shown and then refused below.
        const bool terminated = ReadDirectoryEntry(bytes, directory, j, &entry);
        const char* name = entry.name.c_str();
        std::printf("ID: 0x%08x Name: %s\n", entry.id, name);

        const RecordInfo* record = FindRecord(table, entry.id);
        if (record == nullptr) {
            std::printf("Cannot find record for the file %s\n", name);
            return RunEndsWith(kFailedRun);
        }
        entry.size = record->size;
        entry.offset = record->offset;
        if (RunEnd end = WriteEntryInTurn(source, entry, terminated, *record, j, ahead)) {
            return end;
        }
        result->entries.push_back(entry);
        if (!IsPngName(name)) {
            continue;
        }
        std::string nextName;
        NextPngAhead writeNext;
        if (step.dropAhead) {
            writeNext.write = [&, j] {
                return WriteNextPngAhead(source, table, result->fileCount, j, SheetInTurn{entry.name, entry.id},
                                         ahead, &nextName);
            };
            writeNext.takeBack = [ahead] { RemoveFilesAhead(ahead); };
        }
        if (RunEnd end = step.convert(name, entry.id, writeNext)) {
            return end;
        }
        ++result->pngCount;
    }
    return RunGoesOn();
}

}  // namespace

RunEnd ExtractFiles(const MappedFile& container, const RecordTable& table, Extraction* result, const PngStep& step)
{
    std::printf("Files list:\n");
    *result = Extraction();
    FilesAhead ahead;
    RecordSource source{container};
    const RunEnd end = ExtractEntries(&source, table, result, step, &ahead);
    ReleaseCopied(&source);
    TakeBack(&ahead, step);
    return end;
}
