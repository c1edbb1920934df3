/*
 * Loads one container for a comparison and answers questions about its records' bytes.
 * OpenDiffSide must succeed before anything else is called, since PlanDiffSide and the record
 * lookups all read the input it fills. SameRecordBytes remembers each answer in the old side, so
 * repeated questions cost one map lookup.
 */
#include "diff/side.h"

#include <algorithm>
#include <cstring>

#include "codec/pixel_limits.h"
#include "platform/job_window.h"

bool OpenDiffSide(const std::string& path, DiffSide* side, std::string* error)
{
    side->path = path;
    if (!OpenContainerInput(path, &side->input, error)) {
        return false;
    }
    for (const DirectoryItem& item : side->input.items) {
        // Assignment lets a later entry of the same name replace an earlier one.
        side->files[item.entry.name] = item.entry.id;
    }
    return true;
}

void PlanDiffSide(DiffSide* side)
{
    side->tables = FindTables(side->input);
    // Problems of the tables are the export's to report: the comparison
    // takes the frames the export would make, whatever they are.
    std::vector<Problem> ignored;
    side->frames = ReadFramePlan(side->tables, kMaxImagePixels, &side->index, &ignored);
}

namespace {

// The bytes of one job of the comparison of two whole files.
constexpr size_t kComparedPiece = size_t{8} << 20;

}  // namespace

bool SameContainerBytes(const DiffSide& before, const DiffSide& after, WorkerPool* pool)
{
    const MappedFile& a = before.input.bytes;
    const MappedFile& b = after.input.bytes;
    if (a.size != b.size) {
        return false;
    }
    bool same = true;
    // The count is rounded up: 20 MiB make three jobs of 8, 8 and 4 MiB. Two empty files make no
    // job and count as the same.
    RunJobsInOrder(
        pool, (a.size + kComparedPiece - 1) / kComparedPiece,
        [&a, &b](size_t i) {
            const size_t at = i * kComparedPiece;
            return std::memcmp(a.data + at, b.data + at, std::min(kComparedPiece, a.size - at)) == 0;
        },
        [&same](size_t, bool piece) { same = same && piece; });
    return same;
}

ByteSpan RecordBytes(const DiffSide& side, uint32_t id)
{
    RecordData record;
    if (!FindRecordData(side.input, id, &record)) {
        return ByteSpan{};
    }
    return ByteSpan{record.data, record.size};
}

bool HasRecord(const DiffSide& side, uint32_t id)
{
    RecordData record;
    return FindRecordData(side.input, id, &record);
}

bool SameRecordBytes(const DiffSide& before, uint32_t oldId, const DiffSide& after, uint32_t newId)
{
    // Stored as false at first, so a pair with a missing record is remembered as different too.
    const auto [known, fresh] = before.sameBytes.emplace(std::make_pair(oldId, newId), false);
    if (!fresh) {
        return known->second;
    }
    RecordData a;
    RecordData b;
    if (!FindRecordData(before.input, oldId, &a) || !FindRecordData(after.input, newId, &b)) {
        return false;
    }
    // Stated sizes must match as well: two records cut short may hold equal bytes yet declare
    // different lengths.
    known->second = a.size == b.size && a.stated == b.stated && (a.size == 0 || std::memcmp(a.data, b.data, a.size) == 0);
    return known->second;
}
