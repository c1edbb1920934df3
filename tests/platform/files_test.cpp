#include "platform/files.h"

#include <cstdio>
#include <memory>

#include <gtest/gtest.h>

#include "support/tool_runner.h"

namespace {

struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};

}  // namespace

TEST(NativePath, TurnsBackslashesIntoSlashes)
{
    EXPECT_EQ(NativePath("sub\\dir/a.txt"), "sub/dir/a.txt");
    EXPECT_EQ(NativePath("plain"), "plain");
}

TEST(MoveFileNoReplace, NeverReplacesAnExistingTarget)
{
    TempDir dir;
    WriteFileText(dir.File("new"), "new");
    WriteFileText(dir.File("old"), "old");
    EXPECT_FALSE(MoveFileNoReplace(dir.File("new").c_str(), dir.File("old").c_str()));
    EXPECT_EQ(ReadFileText(dir.File("old")), "old");
    EXPECT_EQ(ReadFileText(dir.File("new")), "new");

    EXPECT_TRUE(MoveFileNoReplace(dir.File("new").c_str(), dir.File("moved").c_str()));
    EXPECT_EQ(ReadFileText(dir.File("moved")), "new");
    EXPECT_FALSE(FileExists(dir.File("new")));
}

TEST(CreateOutputFile, EmptiesOrdinaryFilesButNeverTheKeptOne)
{
    TempDir dir;
    WriteFileText(dir.File("keep"), "container");
    WriteFileText(dir.File("other"), "old contents");
    std::unique_ptr<FILE, FileCloser> kept(std::fopen(dir.File("keep").c_str(), "rb"));
    ASSERT_TRUE(kept);

    EXPECT_EQ(CreateOutputFile(dir.File("keep").c_str(), kept.get()), nullptr);
    EXPECT_EQ(ReadFileText(dir.File("keep")), "container");
    EXPECT_TRUE(IsSameFile(dir.File("keep").c_str(), kept.get()));
    EXPECT_FALSE(IsSameFile(dir.File("other").c_str(), kept.get()));

    std::unique_ptr<FILE, FileCloser> out(CreateOutputFile(dir.File("other").c_str(), kept.get()));
    ASSERT_TRUE(out);
    std::fputs("new", out.get());
    out.reset();
    EXPECT_EQ(ReadFileText(dir.File("other")), "new");

    EXPECT_EQ(CreateOutputFile(dir.path().c_str(), nullptr), nullptr);
    EXPECT_EQ(CreateOutputFile(dir.File("missing/x").c_str(), nullptr), nullptr);
}

TEST(MakeDirectory, CreatesOnceAndRemoveFileDeletes)
{
    TempDir dir;
    EXPECT_TRUE(MakeDirectory(dir.File("d").c_str()));
    EXPECT_FALSE(MakeDirectory(dir.File("d").c_str()));
    EXPECT_TRUE(IsDirectory(dir.File("d")));
    WriteFileText(dir.File("f"), "x");
    EXPECT_TRUE(RemoveFile(dir.File("f").c_str()));
    EXPECT_FALSE(RemoveFile(dir.File("f").c_str()));
}
