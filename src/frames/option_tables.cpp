/*
 * Finds the three option tables among a container's entries and turns them into a list of frames
 * to export. NoteTable files a record under the table its name matches, and FindTables does so for
 * the whole directory. ReadFramePlan resolves the index table first, because PlanFrames is given
 * the result.
 */
#include "frames/option_tables.h"

#include "common/ascii_case.h"
#include "container/names.h"
#include "frames/anims_records.h"
#include "frames/index_records.h"

namespace {

TableBytes BytesOf(const RecordData& record)
{
    return TableBytes{record.data, record.size};
}

}  // namespace

void NoteTable(const std::string& name, const RecordData& record, OptionTables* tables)
{
    if (EqualsIgnoringCase(name, kIndexFile)) {
        tables->index = record;
        tables->hasIndex = true;
    } else if (EqualsIgnoringCase(name, kAnimsFile)) {
        tables->anims = record;
        tables->hasAnims = true;
    } else if (EqualsIgnoringCase(name, kImagesFile)) {
        tables->images = record;
        tables->hasImages = true;
    }
}

OptionTables FindTables(const ContainerInput& input)
{
    OptionTables tables;
    for (const DirectoryItem& item : input.items) {
        RecordData record;
        if (item.terminated && IsSafeOutputName(item.entry.name.c_str()) &&
            FindRecordData(input, item.entry.id, &record)) {
            NoteTable(item.entry.name, record, &tables);
        }
    }
    return tables;
}

std::vector<PlannedFrame> ReadFramePlan(const OptionTables& tables, int64_t maxPixels, IndexTable* index,
                                        std::vector<Problem>* problems, const ContainerInput* input)
{
    index->clear();
    // A container without any of the tables has no frames, and that is not noted as a problem.
    if (!tables.hasIndex && !tables.hasAnims && !tables.hasImages) {
        return {};
    }
    const std::pair<bool, const char*> present[] = {
        {tables.hasIndex, kIndexFile}, {tables.hasAnims, kAnimsFile}, {tables.hasImages, kImagesFile}};
    for (const auto& [has, file] : present) {
        if (!has) {
            NoteProblem(problems, std::string("table ") + file, "the container holds no such entry");
        }
    }
    TableFault fault;
    // After a fault the entries read before it stay in *index, and planning goes on with them.
    if (!ResolveIndexTable(BytesOf(tables.index), BytesOf(tables.anims), index, &fault)) {
        AddTableFault(fault, problems);
    }
    size_t released = 0;
    // Offsets 4096 and then 10000 release bytes 0 to 4096 and 4096 to 10000. They must not go
    // down, as the difference is unsigned.
    const auto passed = [&](size_t offset) {
        ReleaseRecordData(*input, RecordData{tables.images.data + released, offset - released, 0});
        released = offset;
    };
    // The callback dereferences input, so without one an empty function goes in its place.
    return PlanFrames(BytesOf(tables.images), *index, maxPixels, problems,
                      input != nullptr ? std::function<void(size_t)>(passed) : std::function<void(size_t)>());
}
