#include "container/directory.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "writer/container_writer.h"

namespace {

ByteSpan SpanOfBytes(const Bytes& bytes)
{
    return ByteSpan{bytes.data(), bytes.size()};
}

// A directory at offset 4 of `bytes` (after 4 bytes it never reads) that
// declares `count` entries and holds the fields `entries`, cut after `keep`
// bytes of the entries.
Bytes DirectoryBytes(int32_t count, const std::vector<DirectoryEntry>& entries, size_t keep)
{
    Bytes bytes{'x', 'x', 'x', 'x'};
    AppendLe32(&bytes, static_cast<uint32_t>(count));
    Bytes fields = DirectoryData(entries);
    fields.erase(fields.begin(), fields.begin() + 4);
    fields.resize(std::min(keep, fields.size()));
    bytes.insert(bytes.end(), fields.begin(), fields.end());
    return bytes;
}

}  // namespace

// Fields cut off by the end of the container read as zero from there on; a
// name that fills its field is cut to 255 bytes; the count may claim more
// entries than the container holds, and only those with a byte in it are
// taken.
TEST(Directory, ReadsEntriesOverTheBytesWithCutFieldsAsZero)
{
    const std::string full(256, 'n');
    struct Case {
        const char* what;
        Bytes bytes;
        int32_t count;
        std::vector<DirectoryItem> items;
    };
    const Case cases[] = {
        {"whole", DirectoryBytes(2, {{"a.png", 0x1f}, {"b.txt", 7}}, 520), 2,
         {{{0x1f, 0, 0, "a.png"}, true}, {{7, 0, 0, "b.txt"}, true}}},
        {"id_cut_after_two_bytes", DirectoryBytes(1, {{"a", 0x01020304}}, 258), 1, {{{0x0304, 0, 0, "a"}, true}}},
        {"name_cut", DirectoryBytes(1, {{"abc", 5}}, 2), 1, {{{0, 0, 0, "ab"}, true}}},
        {"name_without_nul", DirectoryBytes(1, {{full, 9}}, 260), 1, {{{9, 0, 0, full.substr(0, 255)}, false}}},
        {"count_claims_more", DirectoryBytes(2000000000, {{"a", 1}}, 260), 2000000000, {{{1, 0, 0, "a"}, true}}},
        {"negative_count", DirectoryBytes(-1, {{"a", 1}}, 260), -1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<DirectoryItem> items;
        int32_t declared = 0;
        ReadDirectoryItems(SpanOfBytes(c.bytes), 4, &items, &declared);
        EXPECT_EQ(declared, c.count);
        ASSERT_EQ(items.size(), c.items.size());
        for (size_t i = 0; i < items.size(); ++i) {
            EXPECT_EQ(items[i].entry.name, c.items[i].entry.name);
            EXPECT_EQ(items[i].entry.id, c.items[i].entry.id);
            EXPECT_EQ(items[i].terminated, c.items[i].terminated);
        }
    }
}

TEST(Directory, ACountCutOffOrBeyondTheContainerReadsAsZeroBytes)
{
    const Bytes bytes{'x', 'x', 0x05, 0x01};
    EXPECT_EQ(ReadDirectoryCount(SpanOfBytes(bytes), 2), 0x0105);
    EXPECT_EQ(ReadDirectoryCount(SpanOfBytes(bytes), 4), 0);
    EXPECT_EQ(ReadDirectoryCount(SpanOfBytes(bytes), 0x7fffffff), 0);
    FileEntry entry;
    EXPECT_TRUE(ReadDirectoryEntry(SpanOfBytes(bytes), 0x7fffffff, 3, &entry));
    EXPECT_EQ(entry.name, "");
    EXPECT_EQ(entry.id, 0u);
}
