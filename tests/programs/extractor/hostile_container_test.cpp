// Damaged and hostile containers through the built tool.  Whatever the bytes
// say, the run ends with status 0 or 1, without a crash, a hang or a
// sanitizer report, and nothing beside the working directory changes; and
// each named hostile case prints its exact lines, ends with its status and
// leaves its own set of files.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "support/extraction_listing.h"
#include "support/tool_runner.h"
#include "writer/container_writer.h"
#include "writer/option_tables.h"
#include "writer/png_writer.h"

namespace {

// Frames "a" and "b": the left and the right half of the sheet.
const FrameRecord kFrameA{"a", 16, 16, {{0, 0, 0, 0, 16, 16}}};
const FrameRecord kFrameB{"b", 16, 16, {{0, 0, 16, 0, 16, 16}}};

struct Tables {
    Bytes index = IndexOpt({{0x10, "a"}, {0x10, "b"}});
    Bytes anims = AnimsOpt({{"a", "b"}});
    Bytes images = ImagesOpt({{kFrameA, kFrameB}});
};

// The files of a sound container, in BuildContainer's layout from record
// 0x10 on: one sheet, the three tables (by default frames "a" and "b" of one
// animation) and a text file, last, under the name `lastName`.
std::vector<ContainerFile> SoundFiles(const Tables& tables = {}, const std::string& lastName = "t.txt")
{
    std::vector<unsigned char> rgb;
    for (int i = 0; i < 32 * 16; ++i) {
        rgb.insert(rgb.end(), {static_cast<unsigned char>(i), static_cast<unsigned char>(i * 3), 200});
    }
    return {{"s.png", PngFromRgb(32, 16, rgb)},
            {"-INDEX.OPT", tables.index},
            {"-ANIMS.OPT", tables.anims},
            {"-IMAGES.OPT", tables.images},
            {lastName, BytesOf("hello\n")}};
}

// The working directory "work" lies in a scratch directory of its own, with
// a sentinel file beside it; "a" is there so that a name such as "a/../../x"
// would reach the scratch directory if it were not refused.
void PrepareWorkingDirectory(const TempDir& top, const Bytes& container)
{
    const std::string work = top.File("work");
    std::filesystem::remove_all(work);
    ASSERT_TRUE(std::filesystem::create_directory(work));
    ASSERT_TRUE(std::filesystem::create_directory(work + "/a"));
    WriteFileText(top.File("sentinel"), "keep");
    ASSERT_TRUE(WriteBytesToFile(work + "/c.bin", container));
    InstallConverter(work);
}

// Nothing beside the working directory changed, and the container did not.
void ExpectNothingChangedOutside(const TempDir& top, const Bytes& container)
{
    EXPECT_EQ(ListDirectory(top.path()), (std::vector<std::string>{"sentinel", "work"}));
    EXPECT_EQ(ReadFileText(top.File("sentinel")), "keep");
    EXPECT_EQ(ReadFileBytes(top.File("work/c.bin")), container);
}

// Directory entry names that must be refused.  Those that lead out of the
// working directory lead into `top`, where a file they left would show.
std::vector<std::string> RefusedNames(const TempDir& top)
{
    std::vector<std::string> names = {"../up.txt",   "..\\up.txt", "a/../../x",     "a\\..\\..\\x", "..",
                                      "C:drive.txt", "c.bin",      "./png2pnm.exe", "PNG2PNM.EXE"};
    for (const std::string& name : AbsoluteNamesOf(top.File("abs.txt"))) {
        names.push_back(name);
    }
    return names;
}

Bytes Mutate(const Bytes& sound, const std::vector<std::string>& hostileNames, std::mt19937* random)
{
    Bytes bytes = sound;
    auto pick = [&](size_t limit) { return static_cast<size_t>((*random)() % limit); };
    switch (pick(4)) {
    case 0:  // a few bytes anywhere
        for (size_t n = 1 + pick(8); n > 0; --n) {
            bytes[pick(bytes.size())] = static_cast<unsigned char>((*random)());
        }
        break;
    case 1: {  // a 32-bit field set to an extreme value
        static const uint32_t kValues[] = {0, 1, 0x7fffffffu, 0x80000000u, 0xffffffffu, 0xfffffff0u, 65501};
        const size_t at = pick(bytes.size() - 4);
        const uint32_t value = kValues[pick(sizeof kValues / sizeof kValues[0])];
        for (int k = 0; k < 4; ++k) {
            bytes[at + k] = static_cast<unsigned char>(value >> (8 * k));
        }
        break;
    }
    case 2:  // cut short
        bytes.resize(pick(bytes.size()));
        break;
    default: {  // a hostile name in one of the directory's entries
        const size_t entry = pick(5);
        const std::string& name = hostileNames[pick(hostileNames.size())];
        const size_t field = 28 + 28 + 4 + 260 * entry;
        std::fill(bytes.begin() + field, bytes.begin() + field + 256, 0);
        std::copy(name.begin(), name.end(), bytes.begin() + field);
        break;
    }
    }
    return bytes;
}

struct HostileCase {
    std::string what;
    Bytes container;
    std::string out;
    std::string err;
    int status;
    std::vector<std::string> files;  // what the working directory holds afterwards
};

// What the working directory holds after a run that stopped at the last
// directory entry, with `more` besides.
std::vector<std::string> ExtractedAnd(std::vector<std::string> more = {})
{
    std::vector<std::string> files = {"$$tmp$$.$$$",  "-ANIMS.OPT", "-IMAGES.OPT", "-INDEX.OPT",
                                      "00000010.jpg", "a/",         "c.bin",       "png2pnm.exe"};
    files.insert(files.end(), more.begin(), more.end());
    std::sort(files.begin(), files.end());
    return files;
}

const std::vector<std::string> kFailedAtTheLastEntry = ExtractedAnd();
const std::vector<std::string> kFailedInTheTables = ExtractedAnd({"t.txt"});
const std::vector<std::string> kFailedAtFrameB = ExtractedAnd({"t.txt", "00000000/", "00000000/00000000.jpg"});
const std::vector<std::string> kComplete =
    ExtractedAnd({"t.txt", "00000000/", "00000000/00000000.jpg", "00000000/00000001.jpg"});

// The index lines and the frame lines of the sound container, and the
// summary of a complete run.
const std::string kFramesAB = "a\nb\nConverting frame: a\nConverting frame: b\n";
const std::string kSummary = "\nAll files:         5\nPNG Files:         1\nRecords processed: 6\n";

// A case on a container that BuildContainer makes of `files`; `tail` is what
// the run prints after the extraction, whose lines the files give.
HostileCase OnFiles(const std::string& what, const std::vector<ContainerFile>& files, const std::string& tail,
                    const std::string& err, int status, const std::vector<std::string>& left)
{
    return {what, BuildContainer(files), ExtractionListing(files) + tail, err, status, left};
}

// Directory entries the run refuses or cannot find, for a run in `top`'s
// "work".
void AddEntryCases(const TempDir& top, std::vector<HostileCase>* cases)
{
    // Directory entries, the last one refused: the run stops there.
    for (const std::string& name : RefusedNames(top)) {
        cases->push_back(OnFiles("an entry named " + name, SoundFiles({}, name), "", "Cannot create file " + name + "\n",
                                1, kFailedAtTheLastEntry));
    }
    // A name that fills its whole field, without a NUL: shown cut to 255
    // bytes, and refused.
    const std::string longName(256, 'x');
    const std::string shownName = longName.substr(0, 255);
    cases->push_back({"an entry name of 256 bytes", BuildContainer(SoundFiles({}, longName)),
                     ExtractionListing(SoundFiles({}, shownName)), "Cannot create file " + shownName + "\n", 1,
                     kFailedAtTheLastEntry});

    // An entry whose record ID matches no record.
    Bytes lostRecord = ContainerHeader();
    AppendRecord(&lostRecord, 2, DirectoryData({{"t.txt", 0x10}, {"lost.txt", 0x99}, {"never.txt", 0x10}}));
    AppendRecord(&lostRecord, 0x10, BytesOf("hello\n"));
    cases->push_back({"an entry of no record", lostRecord,
                     RecordsListing({{2, 4 + 3 * 260}, {0x10, 6}}) +
                         "Files list:\n"
                         "ID: 0x00000010 Name: t.txt\n"
                         "ID: 0x00000099 Name: lost.txt\n"
                         "Cannot find record for the file lost.txt\n",
                     "", 1, {"a/", "c.bin", "png2pnm.exe", "t.txt"}});
}

// Frames whose names lead out of `top`'s "work", or that the tables cannot
// place or hold.
void AddFrameCases(const TempDir& top, std::vector<HostileCase>* cases)
{
    // Frames whose names lead out of the working directory, each in the
    // index table: the frame before them is stored, they are refused.
    std::vector<std::string> refusedFrames = {"..", "a\\..\\..\\x"};
    for (const std::string& name : AbsoluteNamesOf(top.File("frame"))) {
        refusedFrames.push_back(name);
    }
    for (const std::string& name : refusedFrames) {
        const Tables tables{IndexOpt({{0x10, "a"}, {0x10, name}}), AnimsOpt({{"a", name}}),
                            ImagesOpt({{kFrameA, FrameRecord{name, 16, 16, {}}}})};
        cases->push_back(OnFiles("a frame named " + name, SoundFiles(tables),
                                "a\n" + name + "\nConverting frame: a\nConverting frame: " + name + "\n",
                                "Cannot create file " + name + "\n", 1, kFailedAtFrameB));
    }

    // Frames the tables cannot place or hold.
    const std::string sideOutside = "Malformed -IMAGES.OPT file: a frame width or height outside 1 to 65500\n";
    Bytes cutImages = ImagesOpt({{kFrameA, kFrameB}});
    cutImages.resize(1035 + 4 + (2 + 12 + 24) + 2 + 6);  // six bytes into frame b's header
    const std::vector<std::pair<std::string, FrameRecord>> unplaced = {
        {"a frame of width 0", FrameRecord{"b", 0, 16, {}}},
        {"a frame of height 65501", FrameRecord{"b", 16, 65501, {}}},
    };
    for (const auto& [what, frame] : unplaced) {
        cases->push_back(OnFiles(what, SoundFiles({.images = ImagesOpt({{kFrameA, frame}})}), kFramesAB + sideOutside,
                                "", 1, kFailedAtFrameB));
    }
    cases->push_back(OnFiles("a frame no index entry names",
                            SoundFiles({.images = ImagesOpt({{kFrameA, FrameRecord{"nobody", 16, 16, {}}}})}),
                            "a\nb\nConverting frame: a\nConverting frame: nobody\n"
                            "Cannot find record for frame nobody\n",
                            "", 1, kFailedAtFrameB));
    cases->push_back(OnFiles("-IMAGES.OPT cut inside a frame record", SoundFiles({.images = cutImages}),
                            kFramesAB + "Malformed -IMAGES.OPT file: the file ends inside a frame record\n", "", 1,
                            kFailedAtFrameB));
    // Pieces outside both pictures copy nothing, and the run goes on.
    const FrameRecord outside{"b", 16, 16, {{100, 100, 100, 100, 16, 16}, {-50, -50, -50, -50, 16, 16}}};
    cases->push_back(OnFiles("pieces outside both pictures", SoundFiles({.images = ImagesOpt({{kFrameA, outside}})}),
                            kFramesAB + kSummary, "", 0, kComplete));
}

// Names of 256 bytes without a NUL, in each table.
void AddTableNameCases(std::vector<HostileCase>* cases)
{
    const std::string longName(256, 'x');
    const std::string tooLong = "a name longer than 255 bytes\n";
    cases->push_back(OnFiles("an -INDEX.OPT name of 256 bytes",
                            SoundFiles({.index = IndexOpt({{0x10, "a"}, {0x10, longName}})}),
                            "a\nMalformed -INDEX.OPT file: " + tooLong, "", 1, kFailedInTheTables));
    cases->push_back(OnFiles("an -ANIMS.OPT name of 256 bytes",
                            SoundFiles({.anims = AnimsOpt({{longName}, {"a", "b"}})}),
                            "a\nMalformed -ANIMS.OPT file: " + tooLong, "", 1, kFailedInTheTables));
    // Past the last name looked up, no scan reaches it.
    cases->push_back(OnFiles("an -ANIMS.OPT name of 256 bytes after every name looked up",
                            SoundFiles({.anims = AnimsOpt({{"a", "b"}, {longName}})}), kFramesAB + kSummary, "", 0,
                            kComplete));
    cases->push_back(OnFiles("an -IMAGES.OPT name of 256 bytes",
                            SoundFiles({.images = ImagesOpt({{kFrameA, FrameRecord{longName, 16, 16, {}}}})}),
                            "a\nb\nConverting frame: a\nMalformed -IMAGES.OPT file: " + tooLong, "", 1,
                            kFailedAtFrameB));
}

// The named cases for a run in `top`'s "work": names that lead out of the
// working directory lead into `top`.
std::vector<HostileCase> HostileCases(const TempDir& top)
{
    std::vector<HostileCase> cases;
    cases.push_back(OnFiles("the sound container", SoundFiles(), kFramesAB + kSummary, "", 0, kComplete));
    AddEntryCases(top, &cases);
    AddFrameCases(top, &cases);
    AddTableNameCases(&cases);
    return cases;
}

std::vector<std::string> NamesIn(const std::map<std::string, Bytes>& files)
{
    std::vector<std::string> names;
    for (const auto& [name, bytes] : files) {
        names.push_back(name);
    }
    return names;
}

}  // namespace

TEST(HostileContainer, EndsCleanlyAndWritesNothingOutsideTheWorkingDirectory)
{
    TempDir top;
    const std::string work = top.File("work");
    std::vector<std::string> hostileNames = RefusedNames(top);
    hostileNames.push_back("a\\..\\..\\x.png");
    const Bytes sound = BuildContainer(SoundFiles());
    std::mt19937 random(20261215);
    for (int round = 0; round < 60; ++round) {
        const Bytes bytes = round == 0 ? sound : Mutate(sound, hostileNames, &random);
        PrepareWorkingDirectory(top, bytes);

        ToolResult run = RunExtractor(work, {"c.bin"});
        SCOPED_TRACE("round " + std::to_string(round) + "\nout:\n" + run.out + "\nerr:\n" + run.err);
        EXPECT_TRUE(run.status == 0 || run.status == 1);
        EXPECT_EQ(run.err.find("Sanitizer"), std::string::npos);
        EXPECT_EQ(run.err.find("runtime error"), std::string::npos);
        ExpectNothingChangedOutside(top, bytes);
        if (round == 0) {
            EXPECT_EQ(run.status, 0);
            EXPECT_TRUE(FileExists(work + "/00000000/00000001.jpg"));
        }
    }
}

TEST(HostileContainer, EachNamedCasePrintsItsLinesAndLeavesItsFiles)
{
    TempDir top;
    const std::string work = top.File("work");
    for (const HostileCase& c : HostileCases(top)) {
        SCOPED_TRACE(c.what);
        PrepareWorkingDirectory(top, c.container);

        ToolResult run = RunExtractor(work, {"c.bin"});
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(NamesIn(SnapshotFiles(work)), c.files);
        EXPECT_EQ(ListDirectory(work + "/a"), std::vector<std::string>{});
        ExpectNothingChangedOutside(top, c.container);
    }
}
