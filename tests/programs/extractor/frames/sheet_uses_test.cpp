// Where the frame phase needs each sheet, read before it begins: the sheets by
// first frame, and the last frame of each.
#include "extractor/frames/sheet_uses.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/images_table.h"

namespace {

IndexEntry Entry(uint32_t id, const std::string& name)
{
    IndexEntry entry;
    entry.id = id;
    entry.name = name;
    return entry;
}

TEST(SheetUses, GivesTheSheetsByFirstFrameAndTheLastFrameOfEach)
{
    // "none" names no sheet (ID 0), "lost" has no index entry, and the table
    // ends in the middle of the last record, whose turn still loads its
    // sheet before it tells the fault.
    const IndexTable index = {Entry(5, "a"), Entry(5, "b"), Entry(7, "c"), Entry(5, "d"),
                              Entry(0, "none"), Entry(9, "e"), Entry(11, "cut")};
    const NameIndex names = IndexNames(index);
    std::vector<unsigned char> table = ImagesTableOfNames({{"a", "b", "c"}, {"none", "d", "lost"}, {"e"}, {"cut"}});
    table.resize(table.size() - 5);
    ImagesReader reader = StartImageRecords(TableBytes{table.data(), table.size()}, 4);

    std::map<std::string, size_t> offsets;
    ImagesReader copy = reader;
    FrameRecord record;
    TableFault fault;
    while (NextFrameRecord(&copy, &record, &fault)) {
        offsets[std::string(record.name)] = record.offset;
    }

    const SheetUses uses = PlanSheetUses(reader, names);
    const struct {
        const char* frame;
        uint32_t next;    // the sheet whose first frame comes next; 0: none
        uint32_t lastOf;  // the sheet whose last frame it is; 0: none
    } cases[] = {
        {"a", 7, 0},    {"b", 7, 0}, {"c", 9, 7},    {"none", 9, 0},
        {"d", 9, 5},    {"lost", 9, 0}, {"e", 11, 9}, {"cut", 0, 11},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frame);
        ASSERT_EQ(offsets.count(c.frame), 1u);
        const size_t offset = offsets[c.frame];
        EXPECT_EQ(NextSheetAfter(uses, offset), c.next);
        for (const uint32_t sheet : {5u, 7u, 9u, 11u, 0u}) {
            EXPECT_EQ(IsLastFrameOf(uses, sheet, offset), c.lastOf != 0 && sheet == c.lastOf) << "sheet " << sheet;
        }
    }
    EXPECT_EQ(NextSheetAfter(uses, 0), 5u);
}

}  // namespace
