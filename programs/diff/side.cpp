#include "diff/side.h"

#include <cstring>

#include "raster/bitmap.h"

bool OpenDiffSide(const std::string& path, DiffSide* side, std::string* error)
{
    side->path = path;
    if (!OpenContainerInput(path, &side->input, error)) {
        return false;
    }
    for (const DirectoryItem& item : side->input.items) {
        side->files[item.entry.name] = item.entry.id;
    }
    return true;
}

void PlanDiffSide(DiffSide* side)
{
    side->tables = FindTables(side->input);
    // Problems of the tables are the export's to report: the comparison
    // takes the frames the export would make, whatever they are.
    std::vector<Problem> quiet;
    side->frames = ReadFramePlan(side->tables, kMaxImagePixels, &side->index, &quiet);
}

bool SameContainerBytes(const DiffSide& before, const DiffSide& after)
{
    const MappedFile& a = before.input.bytes;
    const MappedFile& b = after.input.bytes;
    return a.size == b.size && (a.size == 0 || std::memcmp(a.data, b.data, a.size) == 0);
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
    const auto [known, fresh] = before.sameBytes.emplace(std::make_pair(oldId, newId), false);
    if (!fresh) {
        return known->second;
    }
    RecordData a;
    RecordData b;
    if (!FindRecordData(before.input, oldId, &a) || !FindRecordData(after.input, newId, &b)) {
        return false;
    }
    known->second = a.size == b.size && a.stated == b.stated && (a.size == 0 || std::memcmp(a.data, b.data, a.size) == 0);
    return known->second;
}
