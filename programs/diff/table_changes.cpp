/*
 * Finds where two containers' option tables differ in bytes and adds each difference to a change
 * list. CompareTables leads: SameTable decides whether a table needs reading, then both sides are
 * parsed into lists, names per animation for one table and spans of skipped bytes for the other
 * two, and the lists are compared by position. The lists are views into the table bytes, not
 * copies, so both sides must outlive the comparison.
 */
#include "diff/table_changes.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "frames/anims_records.h"
#include "frames/image_records.h"
#include "frames/index_records.h"

namespace {

// Bytes the readers pass over: after each -INDEX.OPT name, and at the start
// of each -IMAGES.OPT entry.
constexpr size_t kIndexSkipped = 8;
constexpr size_t kImagesSkipped = 1035;

bool SameTable(const RecordData& a, bool hasA, const RecordData& b, bool hasB)
{
    // A missing table equals only another missing one; a table that is present but empty still
    // differs from it.
    if (!hasA || !hasB) {
        return hasA == hasB;
    }
    return a.size == b.size && (a.size == 0 || std::memcmp(a.data, b.data, a.size) == 0);
}

TableBytes BytesOf(const RecordData& record)
{
    return TableBytes{record.data, record.size};
}

// Every animation of -ANIMS.OPT with its names, up to the first fault.
std::vector<std::vector<std::string_view>> AnimationLists(TableBytes anims)
{
    std::vector<std::vector<std::string_view>> lists;
    TableCursor cursor{anims, 0};
    int32_t count = 0;
    // A count of zero or less still adds an empty list, so later animations keep their numbers.
    // When a name cannot be read, the list begun stays, with the names before it.
    while (TakeLe32Signed(&cursor, &count)) {
        lists.emplace_back();
        for (int32_t i = 0; i < count; ++i) {
            std::string_view name;
            if (TakeName(&cursor, &name) != NameRead::kOk) {
                return lists;
            }
            lists.back().push_back(name);
        }
    }
    return lists;
}

void CompareAnimationLists(TableBytes a, TableBytes b, ChangeList* list)
{
    const auto before = AnimationLists(a);
    const auto after = AnimationLists(b);
    for (size_t i = 0; i < std::max(before.size(), after.size()); ++i) {
        const size_t oldCount = i < before.size() ? before[i].size() : 0;
        const size_t newCount = i < after.size() ? after[i].size() : 0;
        // Both sides must have the animation before the lists are compared: an empty list against
        // no animation has counts 0 and 0 but is still a change, "0 names -> absent". A renamed
        // frame is reported too, even as "3 names -> 3 names".
        if (i < before.size() && i < after.size() && before[i] == after[i]) {
            continue;
        }
        Change change = MakeChange("anim-list-changed");
        change.data["table"] = kAnimsFile;
        change.data["animation"] = Hex8(static_cast<uint32_t>(i));
        change.data["old_names"] = oldCount;
        change.data["new_names"] = newCount;
        change.text = std::string(kAnimsFile) + " animation " + Hex8(static_cast<uint32_t>(i)) + ": " +
                      (i < before.size() ? std::to_string(oldCount) + " names" : "absent") + " -> " +
                      (i < after.size() ? std::to_string(newCount) + " names" : "absent");
        AddChange(list, std::move(change));
    }
}

// A skipped field's bytes (as many as the table holds of it).
using Fields = std::vector<ByteSpan>;

ByteSpan FieldAt(TableBytes table, size_t offset, size_t size)
{
    if (offset >= table.size) {
        return ByteSpan{};
    }
    // The offset is below the table's size here, so the subtraction cannot wrap. In a table of 100
    // bytes, a field of 8 at offset 96 gives the 4 bytes left.
    return ByteSpan{table.data + offset, std::min(size, table.size - offset)};
}

Fields IndexFields(TableBytes index)
{
    Fields fields;
    IndexReader reader = StartIndexRecords(index);
    IndexRecord record;
    TableFault fault;
    while (NextIndexRecord(&reader, &record, &fault)) {
        // A record at offset 20 with a name of 5 bytes has its field at 20 + 4 + 5 + 1 = 30.
        fields.push_back(FieldAt(index, record.offset + 4 + record.name.size() + 1, kIndexSkipped));
    }
    return fields;
}

Fields ImagesFields(TableBytes images, size_t entries)
{
    Fields fields;
    ImagesReader reader = StartImageRecords(images, entries);
    for (;;) {
        // With no frames left and entries to come, the cursor stands at the start of an entry, so
        // the field must be taken before the reader moves. An entry without frames is then skipped
        // alone; otherwise the frame read below enters it, and its further frames add no field.
        if (reader.framesLeft <= 0 && reader.entriesLeft > 0) {
            fields.push_back(FieldAt(images, reader.cursor.offset, kImagesSkipped));
            if (SkipEmptyImageEntries(&reader, 1) == 1) {
                continue;
            }
        }
        FrameRecord record;
        TableFault fault;
        if (!NextFrameRecord(&reader, &record, &fault) || record.fault.reason != nullptr) {
            return fields;
        }
    }
}

void CompareFields(const char* table, const Fields& before, const Fields& after, ChangeList* list)
{
    for (size_t i = 0; i < std::min(before.size(), after.size()); ++i) {
        const ByteSpan a = before[i];
        const ByteSpan b = after[i];
        size_t first = SIZE_MAX;
        size_t differing = 0;
        // Bytes that one side lacks count as different: fields of 8 and 5 bytes that agree in the
        // first 5 give first 5 and differing 3.
        for (size_t k = 0; k < std::max(a.size, b.size); ++k) {
            if (k >= a.size || k >= b.size || a.data[k] != b.data[k]) {
                first = std::min(first, k);
                ++differing;
            }
        }
        if (differing == 0) {
            continue;
        }
        Change change = MakeChange("skipped-changed");
        change.data["table"] = table;
        change.data["entry"] = i;
        change.data["offset"] = first;
        change.data["bytes"] = differing;
        change.text = std::string(table) + " entry " + std::to_string(i) + " offset " + std::to_string(first) +
                      ": " + std::to_string(differing) + " bytes differ";
        AddChange(list, std::move(change));
    }
}

}  // namespace

void CompareTables(const DiffSide& before, const DiffSide& after, ChangeList* list)
{
    const OptionTables& a = before.tables;
    const OptionTables& b = after.tables;
    if (!SameTable(a.anims, a.hasAnims, b.anims, b.hasAnims)) {
        CompareAnimationLists(BytesOf(a.anims), BytesOf(b.anims), list);
    }
    if (!SameTable(a.index, a.hasIndex, b.index, b.hasIndex)) {
        CompareFields(kIndexFile, IndexFields(BytesOf(a.index)), IndexFields(BytesOf(b.index)), list);
    }
    if (!SameTable(a.images, a.hasImages, b.images, b.hasImages)) {
        CompareFields(kImagesFile, ImagesFields(BytesOf(a.images), before.index.size()),
                      ImagesFields(BytesOf(b.images), after.index.size()), list);
    }
}
