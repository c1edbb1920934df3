#include "import/output/new_container.h"

#include <algorithm>
#include <cstring>

#include "codec/png_decode.h"
#include "common/content_hash.h"
#include "common/le.h"
#include "container/records.h"
#include "export_dir/paths.h"
#include "platform/files.h"
#include "platform/job_window.h"
#include "platform/mapped_file.h"

namespace {

constexpr size_t kBlock = size_t{4} << 20;
constexpr size_t kRecordHeaderSize = 28;
constexpr int64_t kSizeField = 12;  // of a record header

// Copies original bytes [from, to) in blocks, letting each go once written.
bool CopyOriginal(const ContainerInput& input, uint64_t from, uint64_t to, FILE* out)
{
    for (uint64_t at = from; at < to;) {
        const size_t size = static_cast<size_t>(std::min<uint64_t>(kBlock, to - at));
        if (std::fwrite(input.bytes.data + at, 1, size, out) != size) {
            return false;
        }
        ReleaseFileBytes(input.bytes, static_cast<size_t>(at), size);
        at += size;
    }
    return true;
}

// The header of the change's record, with its new size, and its data.
bool WriteChange(const ContainerInput& input, const RecordChange& change, FILE* out)
{
    unsigned char header[kRecordHeaderSize];
    std::memcpy(header, input.bytes.data + change.header, kRecordHeaderSize);
    WriteLe32(header + kSizeField, static_cast<uint32_t>(change.data.size()));
    return std::fwrite(header, 1, sizeof header, out) == sizeof header &&
           (change.data.empty() || std::fwrite(change.data.data(), 1, change.data.size(), out) == change.data.size());
}

}  // namespace

bool ChangeOf(const ContainerInput& input, uint32_t id, RecordChange* change)
{
    RecordData record;
    const RecordInfo* info = FindRecord(input.records, id);
    // A record whose header the file cuts short has no header to keep.
    if (info == nullptr || !FindRecordData(input, id, &record) ||
        static_cast<uint64_t>(info->offset) > input.bytes.size) {
        return false;
    }
    *change = RecordChange{};
    change->id = id;
    change->header = static_cast<int64_t>(info->offset) - static_cast<int64_t>(kRecordHeaderSize);
    change->present = record.size;
    return true;
}

bool WriteNewContainer(const ContainerInput& input, std::vector<RecordChange>* changes, const std::string& path,
                       const std::function<bool(size_t, RecordChange*, std::string*)>& makeData, std::string* error)
{
    OutputFile out = CreateOutputFile(path.c_str());
    if (!out) {
        *error = "cannot create a file beside it";
        return false;
    }
    uint64_t at = 0;
    uint64_t total = input.bytes.size;
    for (size_t i = 0; i < changes->size(); ++i) {
        RecordChange& change = (*changes)[i];
        if (!makeData(i, &change, error)) {
            return false;
        }
        total = total - change.present + change.data.size();
        if (change.data.size() > kMaxRecordBytes || total > kMaxContainerBytes) {
            *error = change.data.size() > kMaxRecordBytes
                         ? "a record would pass the 4 GiB that its size field can state"
                         : "the new container would pass the 2 GiB that a container can address";
            return false;
        }
        if (!CopyOriginal(input, at, static_cast<uint64_t>(change.header), out.get()) ||
            !WriteChange(input, change, out.get())) {
            *error = "cannot write the new container (is the disk full?)";
            return false;
        }
        // The header's page goes as the copied blocks do.
        ReleaseFileBytes(input.bytes, static_cast<size_t>(change.header), kRecordHeaderSize);
        change.newSize = change.data.size();
        change.dataHash = ContentHash(change.data.data(), change.data.size());
        std::vector<unsigned char>().swap(change.data);
        at = static_cast<uint64_t>(change.header) + kRecordHeaderSize + change.present;
    }
    if (!CopyOriginal(input, at, input.bytes.size, out.get()) || !FinishOutputFile(std::move(out))) {
        *error = "cannot write the new container (is the disk full?)";
        return false;
    }
    return true;
}

namespace {

// Compared a few megabytes at a time, each let go in both files once
// compared, so that memory does not grow with the container.
bool SameRange(const ContainerInput& input, uint64_t from, uint64_t to, const MappedFile& written, uint64_t writtenAt)
{
    if (writtenAt + (to - from) > written.size) {
        return false;
    }
    for (uint64_t at = from; at < to;) {
        const size_t size = static_cast<size_t>(std::min<uint64_t>(kBlock, to - at));
        const size_t there = static_cast<size_t>(writtenAt + (at - from));
        if (std::memcmp(input.bytes.data + at, written.data + there, size) != 0) {
            return false;
        }
        ReleaseFileBytes(input.bytes, static_cast<size_t>(at), size);
        ReleaseFileBytes(written, there, size);
        at += size;
    }
    return true;
}

// The change's header and bytes where the new container holds them; a
// sheet's pixels are checked apart (SheetDecodesRight).
bool CheckChange(const ContainerInput& input, const RecordChange& change, const MappedFile& written, uint64_t at)
{
    const uint64_t dataAt = at + kRecordHeaderSize;
    return dataAt + change.newSize <= written.size && ReadLe32(written.data + at + kSizeField) == change.newSize &&
           SameRange(input, change.header, change.header + kSizeField, written, at) &&
           SameRange(input, change.header + kSizeField + 4, change.header + kRecordHeaderSize, written,
                     at + kSizeField + 4) &&
           ContentHash(written.data + dataAt, change.newSize) == change.dataHash;
}

bool SheetDecodesRight(const unsigned char* data, uint64_t size, uint64_t pixelHash)
{
    PngPicture picture;
    std::string reason;
    return DecodePngRgba(data, static_cast<size_t>(size), &picture, &reason) &&
           ContentHash(picture.rgba.data(), picture.rgba.size()) == pixelHash;
}

std::string RecordError(uint32_t id)
{
    return "read back, record " + HexName(id) + " of the new container does not hold its new data";
}

// A sheet's decode, made on a worker; each sheet's bytes are let go once
// its check is taken.
struct SheetCheck {
    bool right = false;  // it decodes to its new pixels
    uint32_t id = 0;
    size_t at = 0;  // the record's data in the new container
    size_t size = 0;
};

// Takes the oldest check; false with the error when it failed.
bool TakeCheck(JobWindow<SheetCheck>* checks, const MappedFile& written, std::string* error)
{
    const SheetCheck check = TakeOldestJob(checks);
    ReleaseFileBytes(written, check.at, check.size);
    if (!check.right) {
        *error = RecordError(check.id);
        return false;
    }
    return true;
}

// Hands the decode of a changed sheet's data at `dataAt` to the workers, and
// takes checks back as soon as the window is full (without workers, at once);
// false with the error when one failed.
bool StartSheetCheck(JobWindow<SheetCheck>* checks, const MappedFile& written, const RecordChange& change,
                     size_t dataAt, std::string* error)
{
    const unsigned char* data = written.data + dataAt;
    const uint64_t size = change.newSize;
    const uint64_t hash = change.pixelHash;
    const uint32_t id = change.id;
    SubmitJob(checks, [data, size, hash, id, dataAt] {
        return SheetCheck{SheetDecodesRight(data, size, hash), id, dataAt, static_cast<size_t>(size)};
    });
    while (!HasRoom(*checks)) {
        if (!TakeCheck(checks, written, error)) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool CheckNewContainer(const ContainerInput& input, const std::vector<RecordChange>& changes, const std::string& path,
                       WorkerPool* pool, std::string* error)
{
    MappedFile written;
    if (!MapFileForReading(path.c_str(), &written)) {
        *error = "cannot read the new container back";
        return false;
    }
    JobWindow<SheetCheck> checks(pool);
    uint64_t from = 0;  // in the original
    uint64_t at = 0;    // in the new container
    for (const RecordChange& change : changes) {
        const uint64_t header = static_cast<uint64_t>(change.header);
        if (!SameRange(input, from, header, written, at)) {
            *error = "read back, the new container differs from the original where nothing changed";
            return false;
        }
        at += header - from;
        if (!CheckChange(input, change, written, at)) {
            *error = RecordError(change.id);
            return false;
        }
        const size_t dataAt = static_cast<size_t>(at + kRecordHeaderSize);
        if (change.sheet) {
            if (!StartSheetCheck(&checks, written, change, dataAt, error)) {
                return false;
            }
        } else {
            ReleaseFileBytes(written, dataAt, static_cast<size_t>(change.newSize));
        }
        at += kRecordHeaderSize + change.newSize;
        from = header + kRecordHeaderSize + change.present;
    }
    if (!SameRange(input, from, input.bytes.size, written, at) || at + (input.bytes.size - from) != written.size) {
        *error = "read back, the new container differs from the original where nothing changed";
        return false;
    }
    while (!IsEmpty(checks)) {
        if (!TakeCheck(&checks, written, error)) {
            return false;
        }
    }
    return true;
}
