#include "container/extract.h"

#include <algorithm>
#include <cctype>
#include <cinttypes>
#include <memory>
#include <string>
#include <string_view>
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

// How far the directory is searched for the next PNG file to write ahead.
constexpr int32_t kLookAhead = 64;

enum class EntryWrite { kWritten, kNotCreated, kNotWritten };

// Writes the record's data into the file `path`, created or emptied;
// `copied` is the number of bytes that the container held.
EntryWrite WriteEntryFile(FILE* container, const RecordInfo& record, const char* path, uint64_t* copied,
                          std::vector<unsigned char>* buffer)
{
    OutputFile out = CreateOutputFile(path);
    if (!out) {
        return EntryWrite::kNotCreated;
    }
    *copied = CopyRecordData(container, record.offset, record.size, out.get(), buffer);
    // A file that could not be written completely (a full disk) is
    // removed, never left cut short under its name.
    return FinishOutputFile(std::move(out)) ? EntryWrite::kWritten : EntryWrite::kNotWritten;
}

bool SameLetters(char x, char y)
{
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
}

bool SameNameIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), SameLetters);
}

bool StartsIgnoringCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && SameNameIgnoringCase(text.substr(0, prefix.size()), prefix);
}

// The part of a name after its last directory separator.
std::string LastPart(const std::string& name)
{
    const size_t last = name.find_last_of("/\\");
    return last == std::string::npos ? name : name.substr(last + 1);
}

// The names of the converter's output begin so, the fresh ones of runs ahead
// included.
constexpr std::string_view kConverterOutputPrefix = "$$tmp$$.";

// The next PNG file of the directory, written before its turn.
struct FileAhead {
    int32_t index = -1;  // its directory entry; -1: none
    std::string path;    // the file, while the run would have to take it back
    uint64_t copied = 0;
};

// Finds the next PNG entry after entry `j` (named `name`) and writes its file
// ahead when that is safe (see ExtractFiles); false when it does not.
bool WriteNextPngAhead(FILE* container, const RecordTable& table, int64_t directory, int32_t count, int32_t j,
                       const std::string& name, FileAhead* ahead, std::string* nextName,
                       std::vector<unsigned char>* buffer)
{
    for (int32_t m = j + 1; m < count && m <= j + kLookAhead; ++m) {
        FileEntry entry;
        const bool terminated = ReadDirectoryEntry(container, directory, m, &entry);
        const char* next = entry.name.c_str();
        const RecordInfo* record = FindRecord(table, entry.id);
        // An entry on which the run may end: nothing is written ahead of it.
        if (!terminated || record == nullptr || !IsSafeOutputName(next) || IsConverterName(next)) {
            return false;
        }
        if (!IsPngName(next)) {
            // Nor ahead of a file that could take the place of the fresh
            // file a converter run ahead writes into ("$$tmp$$.XXXXXX").
            if (StartsIgnoringCase(LastPart(entry.name), kConverterOutputPrefix)) {
                return false;
            }
            continue;
        }
        const std::string path = NativePath(next);
        // Not in another directory, not this PNG file under another
        // spelling ("./A.PNG"), which its conversion removes, and no file
        // of that name yet, so that taking it back leaves things as they were.
        if (entry.name.find_first_of("/\\") != std::string::npos ||
            SameNameIgnoringCase(entry.name, LastPart(name)) || PathMayExist(path.c_str())) {
            return false;
        }
        uint64_t copied = 0;
        if (WriteEntryFile(container, *record, path.c_str(), &copied, buffer) != EntryWrite::kWritten) {
            return false;
        }
        *ahead = FileAhead{m, path, copied};
        *nextName = entry.name;
        return true;
    }
    return false;
}

// Lets go of the conversion started ahead and removes the file written ahead
// of its turn, if any.
void TakeBack(FileAhead* ahead, const PngStep& step)
{
    if (step.dropAhead) {
        step.dropAhead();
    }
    if (!ahead->path.empty()) {
        RemoveFile(ahead->path.c_str());
    }
    *ahead = FileAhead{};
}

// Writes the file of a directory entry at its turn.  No name may lead out of
// the working directory, replace the converter that the run starts next, or
// overwrite the container (which CreateOutputFile refuses).
RunEnd WriteEntry(FILE* file, const RecordInfo& record, const char* name, bool terminated, uint64_t* copied,
                  std::vector<unsigned char>* buffer)
{
    const bool allowed = terminated && IsSafeOutputName(name) && !IsConverterName(name);
    const EntryWrite written =
        allowed ? WriteEntryFile(file, record, NativePath(name).c_str(), copied, buffer) : EntryWrite::kNotCreated;
    if (written == EntryWrite::kNotCreated) {
        std::fprintf(stderr, "Cannot create file %s\n", name);
        return RunEndsWith(kFailedRun);
    }
    if (written == EntryWrite::kNotWritten) {
        std::fprintf(stderr, "Cannot write file %s\n", name);
        return RunEndsWith(kFailedRun);
    }
    return RunGoesOn();
}

RunEnd ExtractEntries(FILE* file, const RecordTable& table, Extraction* result, const PngStep& step,
                      FileAhead* ahead)
{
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

        uint64_t copied = 0;
        if (j == ahead->index) {
            // Written ahead: from here on the file is the run's as any other.
            copied = ahead->copied;
            ahead->path.clear();
        } else if (RunEnd end = WriteEntry(file, *record, name, terminated, &copied, &buffer)) {
            return end;
        }
        if (copied < record->size) {
            std::fprintf(stderr, "Warning: the data of %s ends at the end of the container: %" PRIu64
                         " of %u bytes written\n", name, copied, record->size);
        }

        result->entries.push_back(entry);
        if (IsPngName(name)) {
            std::string nextName;
            const bool aheadWritten = step.dropAhead && WriteNextPngAhead(file, table, directory, result->fileCount,
                                                                         j, entry.name, ahead, &nextName, &buffer);
            if (RunEnd end = step.convert(name, entry.id, aheadWritten ? nextName.c_str() : nullptr)) {
                return end;
            }
            ++result->pngCount;
        }
    }
    return RunGoesOn();
}

}  // namespace

RunEnd ExtractFiles(FILE* file, const RecordTable& table, Extraction* result, const PngStep& step)
{
    std::printf("Files list:\n");
    *result = Extraction();
    FileAhead ahead;
    const RunEnd end = ExtractEntries(file, table, result, step, &ahead);
    TakeBack(&ahead, step);
    return end;
}
