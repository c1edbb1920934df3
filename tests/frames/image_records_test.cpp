// The frame records of "-IMAGES.OPT": passing runs of empty image entries a
// step at a time leaves the records read after them as they were.
#include "frames/image_records.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/images_table.h"

namespace {

using Table = std::vector<unsigned char>;

struct Read {
    std::vector<std::string> names;
    std::vector<bool> startsEntry;
    size_t skipped = 0;
};

// Every record of the table, skipping up to `step` empty entries before each
// (0: never).
Read ReadAll(const Table& table, size_t entries, size_t step)
{
    Read read;
    ImagesReader reader = StartImageRecords(TableBytes{table.data(), table.size()}, entries);
    FrameRecord record;
    TableFault fault;
    for (;;) {
        if (step > 0) {
            while (const size_t passed = SkipEmptyImageEntries(&reader, step)) {
                EXPECT_LE(passed, step);
                read.skipped += passed;
            }
        }
        if (!NextFrameRecord(&reader, &record, &fault)) {
            break;
        }
        read.names.emplace_back(record.name);
        read.startsEntry.push_back(record.startsEntry);
    }
    return read;
}

struct SkipCase {
    const char* name;
    std::vector<std::vector<std::string>> entries;
    size_t entryCount;    // as the index table gives it
    size_t cutTo;         // bytes of the table kept; 0: all
    size_t emptyPassed;   // by the steps, whatever their size
};

TEST(SkipEmptyImageEntries, PassesOnlyEmptyEntriesAndTheRecordsAfterThemStayTheSame)
{
    const SkipCase cases[] = {
        {"empty_between_and_after", {{"a", "b"}, {}, {}, {}, {"c"}, {}, {}}, 7, 0, 5},
        {"empty_first", {{}, {}, {"a"}}, 3, 0, 2},
        {"entries_beyond_the_count_unread", {{"a"}, {}, {}, {"b"}}, 3, 0, 2},
        {"only_empty", {{}, {}, {}, {}}, 4, 0, 4},
        // The file ends inside the third entry's skipped bytes: the entries
        // after it have no frames, and none is passed there.
        {"cut_short", {{"a"}, {}, {"b"}}, 3, 2 * 1039 + 6 + 100, 1},
    };
    for (const SkipCase& test : cases) {
        SCOPED_TRACE(test.name);
        Table table = ImagesTableOfNames(test.entries);
        if (test.cutTo > 0) {
            table.resize(test.cutTo);
        }
        const Read plain = ReadAll(table, test.entryCount, 0);
        for (const size_t step : {size_t{1}, size_t{2}, size_t{1000}}) {
            SCOPED_TRACE(step);
            const Read stepped = ReadAll(table, test.entryCount, step);
            EXPECT_EQ(stepped.names, plain.names);
            EXPECT_EQ(stepped.startsEntry, plain.startsEntry);
            EXPECT_EQ(stepped.skipped, test.emptyPassed);
        }
    }
}

}  // namespace
