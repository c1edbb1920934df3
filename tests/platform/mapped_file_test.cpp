#include "platform/mapped_file.h"

#include <cstdio>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "platform/file_ptr.h"
#include "platform/files.h"
#include "support/tool_runner.h"

namespace {

Bytes MappedBytes(const MappedFile& file)
{
    return file.size == 0 ? Bytes() : Bytes(file.data, file.data + file.size);
}

// What fopen(path, "rb") and fread give: whether it opens, and its bytes.
bool ReadThroughStdio(const std::string& path, Bytes* bytes)
{
    bytes->clear();
    FilePtr stream(std::fopen(path.c_str(), "rb"));
    if (!stream) {
        return false;
    }
    unsigned char chunk[4096];
    size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, stream.get())) > 0) {
        bytes->insert(bytes->end(), chunk, chunk + got);
    }
    return true;
}

// Bytes a text-mode read would change (CR LF, the Windows end-of-file mark
// 0x1A, NUL) and more than a page of them.
Bytes BinaryFixture()
{
    Bytes bytes = {'a', '\r', '\n', 0x1a, 0x00, 0xff, '\n'};
    for (int i = 0; i < 20000; ++i) {
        bytes.push_back(static_cast<unsigned char>(i * 7));
    }
    return bytes;
}

}  // namespace

// Every case reads as fopen and fread read it.
TEST(MapFileForReading, ReadsAsStdioReads)
{
    TempDir dir;
    const Bytes binary = BinaryFixture();
    ASSERT_TRUE(WriteBytesToFile(dir.File("binary"), binary));
    ASSERT_TRUE(WriteBytesToFile(dir.File("one_byte"), {'x'}));
    ASSERT_TRUE(WriteBytesToFile(dir.File("empty"), {}));
    ASSERT_TRUE(MakeDirectory(dir.File("directory").c_str()));
    // POSIX opens a directory, which then reads as empty; Windows refuses it.
    const bool directoryOpens = FilePtr(std::fopen(dir.File("directory").c_str(), "rb")) != nullptr;

    struct Case {
        const char* name;
        std::string path;
        bool opens;
        Bytes bytes;
    };
    const Case cases[] = {
        {"binary", dir.File("binary"), true, binary},
        {"one_byte", dir.File("one_byte"), true, {'x'}},
        {"empty", dir.File("empty"), true, {}},
        {"missing", dir.File("missing"), false, {}},
        {"directory", dir.File("directory"), directoryOpens, {}},
        // A device, which cannot be mapped and is read instead.
        {"null_device", OnWindows() ? "NUL" : "/dev/null", true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes stdioBytes;
        const bool stdioOpens = ReadThroughStdio(c.path, &stdioBytes);
        MappedFile file;
        EXPECT_EQ(MapFileForReading(c.path.c_str(), &file), c.opens);
        EXPECT_EQ(stdioOpens, c.opens);
        EXPECT_TRUE(MappedBytes(file) == c.bytes);
        EXPECT_TRUE(stdioBytes == c.bytes);
        EXPECT_EQ(file.data == nullptr, file.size == 0);
    }
}

TEST(MapFileForReading, AMovedMappingKeepsItsBytes)
{
    TempDir dir;
    const Bytes binary = BinaryFixture();
    ASSERT_TRUE(WriteBytesToFile(dir.File("binary"), binary));
    ASSERT_TRUE(WriteBytesToFile(dir.File("small"), {'s'}));

    MappedFile first;
    ASSERT_TRUE(MapFileForReading(dir.File("binary").c_str(), &first));
    ASSERT_TRUE(first.view);
    const unsigned char* view = first.data;

    MappedFile second(std::move(first));
    EXPECT_EQ(first.data, nullptr);
    EXPECT_EQ(first.size, 0u);
    EXPECT_EQ(second.data, view);
    EXPECT_TRUE(MappedBytes(second) == binary);

    // Assigned over another mapping, which is released.
    MappedFile third;
    ASSERT_TRUE(MapFileForReading(dir.File("small").c_str(), &third));
    third = std::move(second);
    EXPECT_EQ(second.data, nullptr);
    EXPECT_EQ(third.data, view);
    EXPECT_TRUE(MappedBytes(third) == binary);

    // Mapping again into a used MappedFile releases what it held.
    ASSERT_TRUE(MapFileForReading(dir.File("small").c_str(), &third));
    EXPECT_TRUE(MappedBytes(third) == Bytes{'s'});
}

// Other steps use the file as they would without the mapping: it opens
// while another stream holds it open for writing, and streams open it while
// it is mapped.
TEST(MapFileForReading, LeavesTheFileOpenToOthers)
{
    TempDir dir;
    const std::string path = dir.File("shared");
    ASSERT_TRUE(WriteBytesToFile(path, {'a', 'b', 'c'}));
    FilePtr writer(std::fopen(path.c_str(), "r+b"));
    ASSERT_TRUE(writer);
    MappedFile file;
    ASSERT_TRUE(MapFileForReading(path.c_str(), &file));
    EXPECT_TRUE(MappedBytes(file) == (Bytes{'a', 'b', 'c'}));
    EXPECT_TRUE(FilePtr(std::fopen(path.c_str(), "rb")));
    EXPECT_TRUE(FilePtr(std::fopen(path.c_str(), "r+b")));
}

// Files the system will not map are read into memory: a file of /proc that
// gives its size as 0, and a device without end, up to the bound.
TEST(MapFileForReading, ReadsWhatCannotBeMappedUpToTheBound)
{
    if (OnWindows()) {
        GTEST_SKIP() << "no /proc or /dev/zero";
    }
    MappedFile status;
    ASSERT_TRUE(MapFileForReading("/proc/self/status", &status));
    ASSERT_GT(status.size, 5u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(status.data), 5), "Name:");

    // Not a power of two, so that the last growth stops at the bound.
    constexpr size_t kBound = 300001;
    MappedFile zeros;
    ASSERT_TRUE(MapFileForReadingWithin("/dev/zero", kBound, &zeros));
    EXPECT_EQ(zeros.size, kBound);
    EXPECT_TRUE(MappedBytes(zeros) == Bytes(kBound, 0));
}
