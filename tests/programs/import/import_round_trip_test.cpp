// morvane-import end to end: containers built by the tests' writer with what
// only an exact copy keeps (skipped header fields, duplicate IDs, several
// directory records, a record running past the end, bytes after the last
// record), exported by the built export, edited, imported, and the new
// container checked byte by byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/le.h"
#include "support/container_records.h"
#include "support/png_read.h"
#include "support/tool_runner.h"
#include "writer/container_writer.h"

namespace {

// The skipped fields of the file header and of every record header filled
// with a pattern, which only a byte-for-byte copy keeps.
void MarkSkippedFields(Bytes* container)
{
    // Bytes 4 to 27 become 0xA4 to 0xBB, each its own value, so a moved or cleared byte shows.
    // Bytes 0 to 3 stay as ContainerHeader wrote them.
    for (size_t i = 4; i < 28; ++i) {
        (*container)[i] = static_cast<unsigned char>(0xA0 + i);
    }
    for (const RecordSpan& record : ListRecords(*container)) {
        // Offsets within the record header that may hold anything; the bytes between them are left
        // alone. The value mixes in the ID, so headers swapped between records of different IDs
        // show too: byte 4 of record 0x10 becomes 16 * 7 + 4 = 116.
        for (size_t i : {4, 5, 6, 7, 16, 20, 24, 27}) {
            (*container)[record.header + i] = static_cast<unsigned char>(record.id * 7 + i);
        }
    }
}

// Two directory records (the last counts), two records of ID 0x10 (the
// second is never read), two entries sharing a record, and either a last
// record that runs past the end of the file or bytes after the last record.
Bytes ExactCopyContainer(bool runsPastEnd)
{
    Bytes out = ContainerHeader();
    // ID 2 marks a directory record. The name stale.txt stands in this first one alone, which the
    // later directory replaces.
    AppendRecord(&out, 2, DirectoryData({{"stale.txt", 0x10}}));
    AppendRecord(&out, 0x10, BytesOf("read me first\n"));
    AppendRecord(&out, 0x10, BytesOf("never read\n"));
    AppendRecord(&out, 2,
                 DirectoryData({{"readme.txt", 0x10}, {"copy.txt", 0x10}, {"notes.bin", 0x11}, {"tail.bin", 0x12}}));
    // The zero in the middle would cut the data short if it were handled as text.
    AppendRecord(&out, 0x11, Bytes{1, 2, 3, 0, 5});
    if (runsPastEnd) {
        // The header promises 100 bytes and just 10 follow.
        AppendRecordHeader(&out, 0x12, 100);
        AppendText(&out, "only ten b");
    } else {
        AppendRecord(&out, 0x12, BytesOf("tail"));
    }
    // Done before the trailing text is added, so that ListRecords does not meet bytes that belong
    // to no record.
    MarkSkippedFields(&out);
    if (!runsPastEnd) {
        AppendText(&out, "bytes after the last record");
    }
    return out;
}

// One of the two endings ExactCopyContainer can build; a file cannot have both, since a record
// that runs past the end leaves no room for bytes after it.
struct ExactCase {
    const char* name;
    bool runsPastEnd;
};

class ExactCopy : public testing::TestWithParam<ExactCase> {};

// Without an edit the import writes no file. With --always-write it must rebuild the container
// from its records and arrive at the same bytes, marked header fields and odd ending included.
TEST_P(ExactCopy, AnUnchangedExportWritesNothingOrTheOriginalByteForByte)
{
    TempDir dir;
    const Bytes original = ExactCopyContainer(GetParam().runsPastEnd);
    WriteBytes(dir.File("box.dat"), original);
    // Another status than 0 is accepted for so odd a container; 1 is the one that stops the test.
    ASSERT_NE(RunExport(dir.path(), {"-q", "-o", "exp", "box.dat"}).status, 1);
    const ToolResult none = RunImport(dir.path(), {"-q", "box.dat", "exp"});
    EXPECT_EQ(none.status, 0) << none.err;
    EXPECT_EQ(none.out, "morvane-import: nothing changed; nothing written\n");
    EXPECT_FALSE(FileExists(dir.File("box.imported.dat")));
    // The copy must be the same with one thread and with two; --force lets the second round
    // replace the first one's file.
    for (const char* threads : {"1", "2"}) {
        const ToolResult copy = RunImport(dir.path(), {"-q", "-j", threads, "--always-write", "--force", "box.dat", "exp"});
        EXPECT_EQ(copy.status, 0) << copy.err;
        EXPECT_EQ(ReadFileBytes(dir.File("box.imported.dat")), original);
    }
    EXPECT_EQ(ReadFileBytes(dir.File("box.dat")), original);
}

// Edits one file in the middle of the container and the one in its last record. Both change
// length, so the records behind the first edit move, and the header of the last must state its new
// size.
TEST_P(ExactCopy, AReplacedFileChangesOnlyTheRecordTheExtractorReads)
{
    TempDir dir;
    const Bytes original = ExactCopyContainer(GetParam().runsPastEnd);
    WriteBytes(dir.File("box.dat"), original);
    ASSERT_NE(RunExport(dir.path(), {"-q", "-o", "exp", "box.dat"}).status, 1);
    WriteFileText(dir.File("exp/files/readme.txt"), "read me, translated\n");
    // 35 bytes, in place of the 4 of the whole record or the 10 that are there of the promised
    // 100.
    WriteFileText(dir.File("exp/files/tail.bin"), "a new tail, longer than the old one");
    const ToolResult run = RunImport(dir.path(), {"-q", "-o", "new.dat", "box.dat", "exp"});
    EXPECT_EQ(run.status, 0) << run.err;
    // copy.txt was left as exported although it shares record 0x10. An unedited sharer does not
    // count against the edit, so the record takes the readme's new text.
    const Bytes expected = WithRecordData(WithRecordData(original, 0x10, BytesOf("read me, translated\n")), 0x12,
                                          BytesOf("a new tail, longer than the old one"));
    EXPECT_EQ(ReadFileBytes(dir.File("new.dat")), expected);
    // The entries that share the record share its edit.
    ASSERT_NE(RunExport(dir.path(), {"-q", "-o", "again", "new.dat"}).status, 1);
    EXPECT_EQ(ReadFileText(dir.File("again/files/copy.txt")), "read me, translated\n");
    // A record between the two edited ones, which must come through with its zero byte.
    EXPECT_EQ(ReadFileBytes(dir.File("again/files/notes.bin")), (Bytes{1, 2, 3, 0, 5}));
}

INSTANTIATE_TEST_SUITE_P(Containers, ExactCopy,
                         testing::Values(ExactCase{"bytes_after_the_last_record", false},
                                         ExactCase{"record_running_past_the_end", true}),
                         [](const testing::TestParamInfo<ExactCase>& info) { return std::string(info.param.name); });

// readme.txt and copy.txt both stand for record 0x10, which can hold one content. With both edited
// and the texts different, the import refuses instead of picking one.
TEST(Import, EntriesSharingARecordEditedDifferentlyAreAConflict)
{
    TempDir dir;
    WriteBytes(dir.File("box.dat"), ExactCopyContainer(false));
    ASSERT_NE(RunExport(dir.path(), {"-q", "-o", "exp", "box.dat"}).status, 1);
    WriteFileText(dir.File("exp/files/readme.txt"), "one\n");
    WriteFileText(dir.File("exp/files/copy.txt"), "two\n");
    const ToolResult run = RunImport(dir.path(), {"-q", "box.dat", "exp"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("morvane-import: files/copy.txt: conflicts with files/readme.txt: they give record "
                           "00000010 different bytes\n"),
              std::string::npos)
        << run.err;
    EXPECT_FALSE(FileExists(dir.File("box.imported.dat")));
}

// A one-file container and its export in `dir`, with the file edited.
void EditedExport(const TempDir& dir)
{
    // The single file gets record ID 0x10, which a later test uses to work out the expected
    // container.
    WriteBytes(dir.File("box.dat"), BuildContainer({{"readme.txt", BytesOf("old\n")}}));
    // In a helper a failed ASSERT returns to the test, which then goes on without the edit.
    ASSERT_EQ(RunExport(dir.path(), {"-q", "-o", "exp", "box.dat"}).status, 0);
    WriteFileText(dir.File("exp/files/readme.txt"), "new\n");
}

TEST(Import, RefusesAnExportOfAnotherContainer)
{
    TempDir dir;
    EditedExport(dir);
    // The same name and the same length as "old\n", one letter apart: sizes and names cannot tell
    // the two containers apart, the content has to.
    WriteBytes(dir.File("other.dat"), BuildContainer({{"readme.txt", BytesOf("odd\n")}}));
    const ToolResult run = RunImport(dir.path(), {"-q", "other.dat", "exp"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "morvane-import: exp: it was exported from another container than other.dat\n");
    // The default output is named after the container given, so this is where a wrong import would
    // have written.
    EXPECT_FALSE(FileExists(dir.File("other.imported.dat")));
}

TEST(Import, RefusesAnExportWhoseManifestDoesNotNameItsContainer)
{
    TempDir dir;
    EditedExport(dir);
    std::string manifest = ReadFileText(dir.File("exp/manifest.json"));
    // The key is renamed and its value left in place, so the manifest is still valid JSON that
    // merely lacks the field. 16 is the key's length with both quotes.
    manifest.replace(manifest.find("\"container_xxh3\""), 16, "\"old_field\"");
    WriteFileText(dir.File("exp/manifest.json"), manifest);
    const ToolResult run = RunImport(dir.path(), {"-q", "box.dat", "exp"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "morvane-import: exp: its manifest.json does not say which container it was made from (an "
                       "export older than the import)\n");
}

// Goes through the refusals first and the permitted write last, so that the container can be
// compared with its first bytes after every attempt to overwrite it.
TEST(Import, RefusesAnExistingOutputUnlessForcedAndNeverWritesTheContainer)
{
    TempDir dir;
    EditedExport(dir);
    const Bytes original = ReadFileBytes(dir.File("box.dat"));
    // Stands in the place of the default output; the text shows afterwards whether the refused run
    // touched it.
    WriteFileText(dir.File("box.imported.dat"), "mine");
    const ToolResult refused = RunImport(dir.path(), {"-q", "box.dat", "exp"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "morvane-import: box.imported.dat: it exists (--force replaces it)\n");
    EXPECT_EQ(ReadFileText(dir.File("box.imported.dat")), "mine");
    // The second spelling names the same file, so comparing the two arguments as text would not be
    // enough. --force does not lift this refusal.
    for (const char* self : {"box.dat", "./box.dat"}) {
        const ToolResult itself = RunImport(dir.path(), {"-q", "--force", "-o", self, "box.dat", "exp"});
        EXPECT_EQ(itself.status, 1);
        EXPECT_EQ(itself.err, std::string("morvane-import: ") + self +
                                  ": that is the container itself, which is never written\n");
    }
    // A hard link has another name altogether, and just the file's identity gives it away. Where
    // no link can be made the check is left out.
    if (!OnWindows() && MakeHardLink(dir.File("box.dat"), dir.File("link.dat"))) {
        EXPECT_EQ(RunImport(dir.path(), {"-q", "--force", "-o", "link.dat", "box.dat", "exp"}).status, 1);
    }
    EXPECT_EQ(ReadFileBytes(dir.File("box.dat")), original);
    const ToolResult forced = RunImport(dir.path(), {"-q", "--force", "box.dat", "exp"});
    EXPECT_EQ(forced.status, 0) << forced.err;
    EXPECT_EQ(ReadFileBytes(dir.File("box.imported.dat")), WithRecordData(original, 0x10, BytesOf("new\n")));
    EXPECT_EQ(ReadFileBytes(dir.File("box.dat")), original);
}

TEST(Import, AFailedWriteLeavesNoFileUnderTheFinalName)
{
    if (OnWindows()) {
        GTEST_SKIP() << "a file size limit of a child process needs POSIX";
    }
    TempDir dir;
    EditedExport(dir);
    ChildLimits limits;
    // Less than any container here needs: a file header of 28 bytes and the headers of two
    // records, at least 28 bytes each, already make 84. The limit holds for the import alone, as
    // the export has finished.
    limits.fileSizeBytes = 64;
    const ToolResult run = RunImport(dir.path(), {"-q", "box.dat", "exp"}, limits);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("morvane-import: box.imported.dat: cannot write the new container"), std::string::npos) << run.err;
    EXPECT_FALSE(FileExists(dir.File("box.imported.dat")));
    // A part-written file under a dotted name made from the output's must be gone as well.
    for (const std::string& name : ListDirectory(dir.path())) {
        EXPECT_EQ(name.find(".box.imported.dat"), std::string::npos) << name;
    }
}

TEST(Import, ACommandLineOfTheWrongShapeWritesNothing)
{
    TempDir dir;
    // box.dat does not exist here; the message is about the arguments, so they are judged before a
    // file is missed.
    const ToolResult run = RunImport(dir.path(), {"box.dat"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "morvane-import: it takes a container and an export directory (see --help)\n");
    const ToolResult help = RunImport(dir.path(), {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("Usage: morvane-import [OPTIONS] CONTAINER EXPORT_DIR"), std::string::npos);
    // The expected version is the macro the test was built with.
    EXPECT_EQ(RunImport(dir.path(), {"--version"}).out, std::string("morvane-import ") + MORVANE_VERSION + "\n");
}

}  // namespace
