/*
 * Runs the file helpers and RawFile on real files in temporary directories, then reads contents
 * and existence back by name, so a refused call must also have left the disk as it was. Output
 * made through CreateOutputFile or RawFile counts as kept only after FinishOutputFile or Close
 * succeeds. The protected-file test records its container for the rest of the process, which is
 * why that file sits in a directory of its own and the ordinary files beside it do not.
 */
#include "platform/files.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/raw_file.h"
#include "support/tool_runner.h"

TEST(NativePath, UsesThePlatformSeparator)
{
    // One input holds both separators, so each platform has one to convert and one to leave alone.
    EXPECT_EQ(NativePath("sub\\dir/a.txt"), OnWindows() ? "sub\\dir\\a.txt" : "sub/dir/a.txt");
    EXPECT_EQ(NativePath("plain"), "plain");
}

TEST(MoveFileNoReplace, NeverReplacesAnExistingTargetButReplaceFileWithDoes)
{
    TempDir dir;
    WriteFileText(dir.File("new"), "new");
    WriteFileText(dir.File("old"), "old");
    // The refusal must come before either file is touched: both still hold their own text
    // afterwards.
    EXPECT_FALSE(MoveFileNoReplace(dir.File("new").c_str(), dir.File("old").c_str()));
    EXPECT_EQ(ReadFileText(dir.File("old")), "old");
    EXPECT_EQ(ReadFileText(dir.File("new")), "new");

    EXPECT_TRUE(MoveFileNoReplace(dir.File("new").c_str(), dir.File("moved").c_str()));
    EXPECT_EQ(ReadFileText(dir.File("moved")), "new");
    EXPECT_FALSE(FileExists(dir.File("new")));

    // The first argument is the source and the second the target; the source's name is gone once
    // its contents have taken over "old".
    EXPECT_TRUE(ReplaceFileWith(dir.File("moved").c_str(), dir.File("old").c_str()));
    EXPECT_EQ(ReadFileText(dir.File("old")), "new");
    EXPECT_FALSE(FileExists(dir.File("moved")));
}

TEST(CreateOutputFile, EmptiesOrdinaryFilesButNoDirectory)
{
    TempDir dir;
    WriteFileText(dir.File("other"), "old contents");
    OutputFile out = CreateOutputFile(dir.File("other").c_str());
    ASSERT_TRUE(out);
    // Read before anything is written, this shows that the old contents go at creation and not at
    // the finish.
    EXPECT_EQ(ReadFileText(dir.File("other")), "");
    std::fputs("new", out.get());
    // Ownership passes to FinishOutputFile, and the text is read back only after it, since stdio
    // may hold written bytes in its buffer until then.
    EXPECT_TRUE(FinishOutputFile(std::move(out)));
    EXPECT_EQ(ReadFileText(dir.File("other")), "new");

    // A directory gives no stream, and neither does a path whose parent is missing: the parent is
    // not created on the way.
    EXPECT_EQ(CreateOutputFile(dir.path().c_str()), nullptr);
    EXPECT_EQ(CreateOutputFile(dir.File("missing/x").c_str()), nullptr);
}

TEST(CreateOutputFile, AFileGivenUpOnOrNotWrittenCompletelyIsRemoved)
{
    TempDir dir;
    {
        // Leaving this scope destroys the stream without FinishOutputFile, and that is what
        // removes the partly written file.
        OutputFile out = CreateOutputFile(dir.File("dropped").c_str());
        ASSERT_TRUE(out);
        std::fputs("part", out.get());
    }
    EXPECT_FALSE(FileExists(dir.File("dropped")));

    {
        // Here too the successful write is not enough: destroyed without Close, the RawFile takes
        // its file with it.
        RawFile raw;
        ASSERT_TRUE(raw.CreateForWriting(dir.File("raw").c_str()));
        EXPECT_TRUE(raw.WriteAt(0, "part", 4));
    }
    EXPECT_FALSE(FileExists(dir.File("raw")));
    RawFile raw;
    ASSERT_TRUE(raw.CreateForWriting(dir.File("raw").c_str()));
    EXPECT_TRUE(raw.WriteAt(0, "whole", 5));
    EXPECT_TRUE(raw.Close());
    EXPECT_EQ(ReadFileText(dir.File("raw")), "whole");
    // An existing file is emptied before it is written again.
    ASSERT_TRUE(raw.CreateForWriting(dir.File("raw").c_str()));
    // Two bytes over the five of "whole" would leave "abole" if the old length survived.
    EXPECT_TRUE(raw.WriteAt(0, "ab", 2));
    EXPECT_TRUE(raw.Close());
    EXPECT_EQ(ReadFileText(dir.File("raw")), "ab");
}

// A file written over ends where the furthest write ended, whatever its
// length was.
TEST(RawFile, AFileWrittenOverEndsWhereTheWritingEnded)
{
    struct Write {
        int64_t offset;
        std::string text;
    };
    struct Case {
        const char* name;
        std::string before;
        std::vector<Write> writes;
        std::string after;
    };
    // The final length is the largest offset plus size among the writes, or 0 without any. In
    // furthest_write_not_last, "E" at 4 ends at 5 and "AB" at 0 ends at 2, so five bytes stay:
    // "cd" from before, with "fgh" cut.
    const Case cases[] = {
        {"longer_file_cut", "old contents", {{0, "new"}}, "new"},
        {"shorter_file_grows", "ab", {{0, "longer"}}, "longer"},
        {"same_length", "abc", {{0, "xyz"}}, "xyz"},
        {"bytes_before_the_write_stay", "abcdef", {{2, "Z"}}, "abZ"},
        {"furthest_write_not_last", "abcdefgh", {{4, "E"}, {0, "AB"}}, "ABcdE"},
        {"nothing_written", "abc", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.File("file");
        WriteFileText(path, c.before);
        RawFile raw;
        ASSERT_TRUE(raw.CreateForWriting(path.c_str()));
        for (const Write& w : c.writes) {
            EXPECT_TRUE(raw.WriteAt(w.offset, w.text.data(), w.text.size()));
        }
        EXPECT_TRUE(raw.Close());
        EXPECT_EQ(ReadFileText(path), c.after);
    }
}

// The protected file is recorded once for the process; it lives as long as
// the process, so that no later file can take its identity.
TEST(ProtectedFile, IsNeverCreatedEmptiedMovedReplacedOrDeleted)
{
    // Neither a directory nor a missing file is a container; refusing them
    // protects nothing.
    TempDir dir;
    EXPECT_EQ(OpenProtectedContainer(dir.path().c_str()), nullptr);
    EXPECT_EQ(OpenProtectedContainer(dir.File("missing").c_str()), nullptr);
    EXPECT_FALSE(IsProtectedFile(dir.path().c_str()));

    static TempDir keepDir;
    const std::string kept = keepDir.File("container");
    // A hard link is the same file under another name, so comparing paths would miss it; the file
    // itself has to be recognised.
    const std::string link = keepDir.File("second-name");
    WriteFileText(kept, "container");
    ASSERT_TRUE(MakeHardLink(kept, link));
    std::vector<std::string> names = {kept, link};
    // Wine makes no symbolic link, whatever CreateSymbolicLink answers.
    if (!OnWindows()) {
        const std::string symbolic = keepDir.File("symbolic-name");
        ASSERT_TRUE(MakeSymbolicLink(kept, symbolic));
        names.push_back(symbolic);
    }
    // The container is written and linked before this call, because from here on its names are
    // refused for writing.
    FilePtr stream = OpenProtectedContainer(kept.c_str());
    ASSERT_TRUE(stream);

    WriteFileText(dir.File("other"), "other");
    EXPECT_TRUE(IsProtectedFile(kept.c_str()));
    EXPECT_TRUE(IsProtectedFile(link.c_str()));
    EXPECT_FALSE(IsProtectedFile(dir.File("other").c_str()));
    EXPECT_FALSE(IsProtectedFile(dir.File("missing").c_str()));

    // Each name is tried as the source and as the target. "other" survives every round because
    // both replacements fail, so the next round can use it again.
    for (const std::string& name : names) {
        EXPECT_EQ(CreateOutputFile(name.c_str()), nullptr);
        RawFile raw;
        EXPECT_FALSE(raw.CreateForWriting(name.c_str()));
        EXPECT_FALSE(RemoveFile(name.c_str()));
        EXPECT_FALSE(MoveFileNoReplace(name.c_str(), dir.File("moved").c_str()));
        EXPECT_FALSE(ReplaceFileWith(name.c_str(), dir.File("other").c_str()));
        EXPECT_FALSE(ReplaceFileWith(dir.File("other").c_str(), name.c_str()));
        EXPECT_EQ(ReadFileText(name), "container");
    }
    EXPECT_FALSE(MoveFileNoReplace(dir.File("other").c_str(), kept.c_str()));
    EXPECT_EQ(ReadFileText(kept), "container");
    EXPECT_EQ(ReadFileText(dir.File("other")), "other");
    // An ordinary file can still be deleted while the protection is in force.
    EXPECT_TRUE(RemoveFile(dir.File("other").c_str()));
}

TEST(MakeDirectory, CreatesOnceAndRemoveFileDeletes)
{
    TempDir dir;
    EXPECT_TRUE(MakeDirectory(dir.File("d").c_str()));
    // An existing directory counts as failure, so true means that this call made it.
    EXPECT_FALSE(MakeDirectory(dir.File("d").c_str()));
    EXPECT_TRUE(IsDirectory(dir.File("d")));
    WriteFileText(dir.File("f"), "x");
    EXPECT_TRUE(RemoveFile(dir.File("f").c_str()));
    EXPECT_FALSE(RemoveFile(dir.File("f").c_str()));
}
