#include "extractor/extract/record_list.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/mapped_file.h"
#include "support/tool_runner.h"
#include "writer/container_writer.h"

namespace {

ByteSpan SpanOfBytes(const Bytes& bytes)
{
    return ByteSpan{bytes.data(), bytes.size()};
}

struct Scan {
    RecordTable table;
    RunEnd end;
    std::string out;
};

Scan ScanBytes(const Bytes& bytes)
{
    Scan scan;
    testing::internal::CaptureStdout();
    scan.end = ScanRecords(SpanOfBytes(bytes), &scan.table);
    scan.out = testing::internal::GetCapturedStdout();
    return scan;
}

struct Slot {
    uint32_t id;
    uint32_t size;
    int32_t offset;
};

// Scans `bytes` to their end: the scan prints `out`, finds a directory
// record and fills the record table's slots with `slots`.
void ExpectCompleteScan(const Bytes& bytes, const std::string& out, const std::vector<Slot>& slots)
{
    Scan scan = ScanBytes(bytes);
    EXPECT_FALSE(scan.end);
    EXPECT_EQ(scan.out, out);
    EXPECT_TRUE(HasDirectoryRecord(scan.table));
    ASSERT_EQ(scan.table.count(), slots.size());
    for (size_t i = 0; i < slots.size(); ++i) {
        SCOPED_TRACE("slot " + std::to_string(i));
        EXPECT_EQ(scan.table.slots[i].id, slots[i].id);
        EXPECT_EQ(scan.table.slots[i].size, slots[i].size);
        EXPECT_EQ(scan.table.slots[i].offset, slots[i].offset);
    }
}

}  // namespace

TEST(CheckContainerMagic, AcceptsOnlyTheContainerMagic)
{
    EXPECT_TRUE(CheckContainerMagic(SpanOfBytes(ContainerHeader())));
    EXPECT_TRUE(CheckContainerMagic(SpanOfBytes({'M', 'Q', 'D', 'B'})));
    EXPECT_FALSE(CheckContainerMagic(SpanOfBytes({'M', 'Q', 'D'})));
    EXPECT_FALSE(CheckContainerMagic(SpanOfBytes({})));
    EXPECT_FALSE(CheckContainerMagic(SpanOfBytes({'M', 'Q', 'R', 'C'})));
}

TEST(ScanRecords, ListsRecordsAndReservesSlotZeroForTheDirectory)
{
    Bytes bytes = ContainerHeader();
    AppendRecord(&bytes, 2, Bytes(264, 0));
    AppendRecord(&bytes, 7, Bytes(16, 0xaa));
    ExpectCompleteScan(bytes,
                       "Records list:\n"
                       "ID: 0x00000002 Offset: 0x00000038 Size: 0x00000108\n"
                       "ID: 0x00000007 Offset: 0x0000015c Size: 0x00000010\n",
                       {{2, 264, 56}, {7, 16, 348}});
}

TEST(ScanRecords, KeepsFileOrderAndTheLastDirectoryRecord)
{
    Bytes bytes = ContainerHeader();
    AppendRecord(&bytes, 1, {1});
    AppendRecord(&bytes, 2, {2, 2});
    AppendRecord(&bytes, 0, {});
    AppendRecord(&bytes, 2, {3, 3, 3});
    AppendRecord(&bytes, 3, {4});
    AppendText(&bytes, "trailing bytes that are no record");
    ExpectCompleteScan(bytes,
                       "Records list:\n"
                       "ID: 0x00000001 Offset: 0x00000038 Size: 0x00000001\n"
                       "ID: 0x00000002 Offset: 0x00000055 Size: 0x00000002\n"
                       "ID: 0x00000000 Offset: 0x00000073 Size: 0x00000000\n"
                       "ID: 0x00000002 Offset: 0x0000008f Size: 0x00000003\n"
                       "ID: 0x00000003 Offset: 0x000000ae Size: 0x00000001\n",
                       {{2, 3, 0x8f}, {1, 1, 0x38}, {0, 0, 0x73}, {3, 1, 0xae}});
}

TEST(ScanRecords, EndsQuietlyAtShortFilesCutHeadersAndOversizedData)
{
    struct Case {
        const char* what;
        Bytes bytes;
        uint32_t count;
    };
    Bytes cutHeader = ContainerHeader();
    AppendRecord(&cutHeader, 5, {9});
    AppendRecordHeader(&cutHeader, 6, 0);
    cutHeader.resize(cutHeader.size() - 3);
    Bytes oversized = ContainerHeader();
    AppendRecordHeader(&oversized, 5, 0xffffffffu);
    AppendRecord(&oversized, 6, {});
    Bytes partialMagic = ContainerHeader();
    AppendText(&partialMagic, "MQ");
    const Case cases[] = {
        {"magic only", {'M', 'Q', 'D', 'B'}, 1},
        {"header only", ContainerHeader(), 1},
        {"header cut short", cutHeader, 2},
        {"data past the end", oversized, 2},
        {"magic cut short", partialMagic, 1},
    };
    for (const Case& c : cases) {
        Scan scan = ScanBytes(c.bytes);
        EXPECT_FALSE(scan.end) << c.what;
        EXPECT_EQ(scan.table.count(), c.count) << c.what;
        EXPECT_FALSE(HasDirectoryRecord(scan.table)) << c.what;
    }
    EXPECT_EQ(ScanBytes(cutHeader).out, "Records list:\nID: 0x00000005 Offset: 0x00000038 Size: 0x00000001\n");
}

TEST(ScanRecords, RefusesRecordsBeyondTheAddressableRange)
{
    // A sparse file: a record whose data reaches just short of 2 GiB, then a
    // record header whose data would start past it.
    TempDir dir;
    const std::string path = dir.File("big.bin");
    Bytes head = ContainerHeader();
    const uint32_t size = 0x7fffffffu - 28 - 28 - 28 + 1;
    AppendRecordHeader(&head, 5, size);
    Bytes next;
    AppendRecordHeader(&next, 6, 0);
    {
        OwnedStream out(std::fopen(path.c_str(), "wb"));
        ASSERT_NE(out, nullptr);
        ASSERT_EQ(std::fwrite(head.data(), 1, head.size(), out.get()), head.size());
        const int64_t nextAt = static_cast<int64_t>(head.size()) + size;
        ASSERT_EQ(SeekFile(out.get(), nextAt, SEEK_SET), 0);
        ASSERT_EQ(std::fwrite(next.data(), 1, next.size(), out.get()), next.size());
    }

    MappedFile file;
    ASSERT_TRUE(MapFileForReading(path.c_str(), &file));
    RecordTable table;
    testing::internal::CaptureStdout();
    RunEnd end = ScanRecords(ByteSpan{file.data, file.size}, &table);
    std::string out = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(end);
    EXPECT_EQ(*end, 1);
    EXPECT_EQ(out,
              "Records list:\n"
              "ID: 0x00000005 Offset: 0x00000038 Size: 0x7fffffac\n"
              "Unknown file format: a record at 0x7fffffe4 lies beyond the 2 GiB that a container can address\n");
}

TEST(FindRecord, FindsTheFirstSlotAndNothingBeyondTheCount)
{
    Bytes bytes = ContainerHeader();
    AppendRecord(&bytes, 2, {});
    AppendRecord(&bytes, 9, {1});
    AppendRecord(&bytes, 9, {2, 2});
    Scan scan = ScanBytes(bytes);
    ASSERT_NE(FindRecord(scan.table, 2), nullptr);
    EXPECT_EQ(FindRecord(scan.table, 2), &scan.table.slots[0]);
    ASSERT_NE(FindRecord(scan.table, 9), nullptr);
    EXPECT_EQ(FindRecord(scan.table, 9)->size, 1u);
    EXPECT_EQ(FindRecord(scan.table, 0), nullptr);
    EXPECT_EQ(FindRecord(scan.table, 8), nullptr);
}
