// The index table: reading "-INDEX.OPT" and resolving its names through
// "-ANIMS.OPT", checked against a plain rescan of "-ANIMS.OPT" per name.
#include "extractor/frames/index_phase.h"

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/tool_runner.h"
#include "writer/option_tables.h"

namespace {

// What a reader of the tables gave and printed.  The run's reader ends the
// run on a malformed table; the quiet one names the fault and prints nothing.
struct TableRun {
    // Holds a value only if the run ended. The quiet reader never sets it, so check fault there
    // instead.
    RunEnd end;
    // Filled only by the quiet reader; a null file in it means that no fault was found.
    TableFault fault;
    IndexTable table;
    std::string out;
};

enum class Reader { kRun, kQuiet };

// Captures stdout around either reader, so that one helper serves both. The byte views point into
// index and anims, which outlive the call.
TableRun ReadTables(const Bytes& index, const Bytes& anims, Reader reader = Reader::kRun)
{
    TableRun run;
    testing::internal::CaptureStdout();
    const TableBytes indexBytes{index.data(), index.size()};
    const TableBytes animsBytes{anims.data(), anims.size()};
    if (reader == Reader::kRun) {
        run.end = ReadIndexTable(indexBytes, animsBytes, &run.table);
    } else {
        ResolveIndexTable(indexBytes, animsBytes, &run.table, &run.fault);
    }
    std::fflush(stdout);
    run.out = testing::internal::GetCapturedStdout();
    return run;
}

// Strict comparison for two results of the tested code: frame must agree even where no animation
// was found. ExpectSameTables is the looser one for the reference. The ASSERT leaves only this
// function, which is enough to keep the loop from indexing past a shorter table.
void ExpectSameEntries(const IndexTable& actual, const IndexTable& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i) {
        EXPECT_EQ(actual[i].id, expected[i].id);
        EXPECT_EQ(actual[i].name, expected[i].name);
        EXPECT_EQ(actual[i].animation, expected[i].animation);
        EXPECT_EQ(actual[i].frame, expected[i].frame);
    }
}

// Runs the tests of one case in `dir`, returning to the old working directory
// afterwards.
class InDirectory {
public:
    explicit InDirectory(const std::string& dir)
    {
        char buffer[4096];
        old_ = getcwd(buffer, sizeof buffer) != nullptr ? buffer : "";
        EXPECT_EQ(chdir(dir.c_str()), 0);
    }
    ~InDirectory() { EXPECT_EQ(chdir(old_.c_str()), 0); }
    // A copy would change the directory a second time when destroyed, so copying is ruled out.
    InDirectory(const InDirectory&) = delete;
    InDirectory& operator=(const InDirectory&) = delete;

private:
    std::string old_;
};

// Folds a-z by hand instead of using toupper, so that the locale has no say and bytes such as 0xe9
// stay as they are.
std::string Upper(std::string text)
{
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return text;
}

// The plain way of resolving names, kept as the reference: for every
// entry, a scan of "-ANIMS.OPT" from its start.  A malformed name met by a
// scan ends the run, as a malformed name in "-INDEX.OPT" does.
struct Cursor {
    const Bytes& bytes;
    // Never exceeds bytes.size(), which keeps the unsigned subtraction in Le32 from wrapping
    // around.
    size_t at = 0;
    // A read with fewer than four bytes left fails and moves to the end, so a later read fails
    // too. The caller decides whether that is a fault: a missing count is none, a missing id is
    // one.
    bool Le32(uint32_t* value)
    {
        if (bytes.size() - at < 4) {
            at = bytes.size();
            return false;
        }
        *value = ReadLe32Bytes(at);
        at += 4;
        return true;
    }
    // Lowest byte first: 2, 1, 0, 0 gives 258. The bytes are widened to uint32_t before the shift,
    // since a byte of 0x80 or more shifted by 24 would not fit an int. The caller has checked that
    // four bytes are there.
    uint32_t ReadLe32Bytes(size_t from) const
    {
        return uint32_t{bytes[from]} | uint32_t{bytes[from + 1]} << 8 | uint32_t{bytes[from + 2]} << 16 |
               uint32_t{bytes[from + 3]} << 24;
    }
    // "" when the name was read, else the fault.
    std::string Name(std::string* name)
    {
        name->clear();
        for (;;) {
            if (at == bytes.size()) {
                return "the file ends inside a name";
            }
            char c = static_cast<char>(bytes[at++]);
            if (c == 0) {
                return "";
            }
            // Tested after the zero byte, so 255 bytes followed by a zero are a whole name, and
            // the fault comes with the 256th byte that is not zero.
            if (name->size() == 255) {
                return "a name longer than 255 bytes";
            }
            name->push_back(c);
        }
    }
};

// Produces the output, the end and the table that the reader under test must match. On a fault the
// run returned keeps the entries finished before it, without the one being read.
TableRun ReferenceScan(const Bytes& index, const Bytes& anims)
{
    TableRun run;
    Cursor in{index};
    uint32_t count = 0;
    // The count is signed: 0xfffffffe is -2 and gives an empty table. That, like a file too short
    // for its count, lets the run go on.
    if (!in.Le32(&count) || static_cast<int32_t>(count) <= 0) {
        return run;
    }
    for (int32_t i = 0; i < static_cast<int32_t>(count); ++i) {
        IndexEntry entry;
        std::string fault;
        if (!in.Le32(&entry.id)) {
            fault = "the file ends inside an index entry";
        } else {
            fault = in.Name(&entry.name);
        }
        if (!fault.empty()) {
            run.out += "Malformed -INDEX.OPT file: " + fault + "\n";
            run.end = RunEndsWith(1);
            return run;
        }
        // The name is printed before the bytes behind it are checked, so an entry cut inside those
        // eight bytes still shows its name ahead of the fault line.
        run.out += entry.name + "\n";
        if (index.size() - in.at < 8) {
            run.out += "Malformed -INDEX.OPT file: the file ends inside an index entry\n";
            run.end = RunEndsWith(1);
            return run;
        }
        in.at += 8;

        // Starting afresh for each entry means that a fault in "-ANIMS.OPT" counts only if some
        // name's scan gets that far.
        Cursor scan{anims};
        bool found = false;
        uint32_t names = 0;
        // The scan ends quietly when no further count can be read. found is tested first, so
        // nothing behind a match is looked at, and the animation number grows even past an
        // animation without names.
        for (int32_t animation = 0; !found && scan.Le32(&names); ++animation) {
            // A negative count makes no pass here, just like 0, and the next count follows
            // directly.
            for (int32_t p = 0; p < static_cast<int32_t>(names); ++p) {
                std::string name;
                fault = scan.Name(&name);
                if (!fault.empty()) {
                    run.out += "Malformed -ANIMS.OPT file: " + fault + "\n";
                    run.end = RunEndsWith(1);
                    return run;
                }
                // The first match in file order wins. The name has been read to its end by now, so
                // a fault inside it is reported before any comparison.
                if (Upper(name) == Upper(entry.name)) {
                    entry.animation = animation;
                    entry.frame = p;
                    found = true;
                    break;
                }
            }
        }
        // An entry that matched nothing is kept as well, with the animation and frame that
        // IndexEntry starts with.
        run.table.push_back(entry);
    }
    return run;
}

// Compares with the reference. The frame of an unresolved entry carries no meaning, so it is
// compared only where the reference found an animation.
void ExpectSameTables(const IndexTable& actual, const IndexTable& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i) {
        SCOPED_TRACE("entry " + std::to_string(i) + " " + expected[i].name);
        EXPECT_EQ(actual[i].id, expected[i].id);
        EXPECT_EQ(actual[i].name, expected[i].name);
        EXPECT_EQ(actual[i].animation, expected[i].animation);
        if (expected[i].animation != -1) {
            EXPECT_EQ(actual[i].frame, expected[i].frame);
        }
    }
}

// An animation count written as is, for counts the writer cannot express.
void AppendAnimation(Bytes* out, int32_t count, const std::vector<std::string>& names)
{
    // count need not agree with names. A count of 3 with one name makes a table that ends inside
    // its names, and -4 is stored as 0xfffffffc.
    AppendLe32(out, static_cast<uint32_t>(count));
    for (const std::string& name : names) {
        AppendName(out, name);
    }
}

// An expected lookup result. An animation of -1 stands for no match, and frame is then not
// compared.
struct Resolution {
    std::string name;
    int32_t animation;
    int32_t frame;
};

// The table repeats names within an animation (idle0 at 0 and 2) and across animations (run in 4
// and 6), and the earliest place must win. The animations with counts 0 and -4 hold no names but
// take the numbers 1 and 3, which is why run resolves to animation 4.
TEST(IndexTable, ResolvesEveryNameToTheFirstMatchInFileOrder)
{
    Bytes anims;
    AppendAnimation(&anims, 3, {"idle0", "idle1", "idle0"});  // 0
    AppendAnimation(&anims, 0, {});                           // 1: no names, still numbered
    AppendAnimation(&anims, 2, {"Walk01", "walk02"});         // 2
    AppendAnimation(&anims, -4, {});                          // 3: negative count, no names
    AppendAnimation(&anims, 2, {"WALK01", "run"});            // 4: its WALK01 is never seen
    AppendAnimation(&anims, 2, {"X[", "\xe9t\xe9"});          // 5
    AppendAnimation(&anims, 1, {"run"});                      // 6

    const std::vector<Resolution> cases = {
        {"idle0", 0, 0},  {"idle1", 0, 1},  {"walk01", 2, 0}, {"WALK02", 2, 1},
        {"wAlK01", 2, 0}, {"run", 4, 1},    {"X[", 5, 0},
        {"x{", -1, 0},    // '[' and '{' differ like a letter pair but are no letters
        {"\xc9T\xc9", -1, 0},  // only a-z and A-Z are equal across case
        {"\xe9T\xe9", 5, 1},   {"missing", -1, 0}, {"", -1, 0},
    };
    std::vector<IndexOptEntry> entries;
    std::string expectedOut;
    for (size_t i = 0; i < cases.size(); ++i) {
        // Ids start at 0x100 and differ per entry, so an id taken from a neighbour would show.
        entries.push_back({static_cast<uint32_t>(0x100 + i), cases[i].name});
        expectedOut += cases[i].name + "\n";
    }

    TableRun run = ReadTables(IndexOpt(entries), anims);
    EXPECT_FALSE(run.end.has_value());
    EXPECT_EQ(run.out, expectedOut);
    ASSERT_EQ(run.table.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(run.table[i].id, 0x100 + i);
        EXPECT_EQ(run.table[i].name, cases[i].name);
        EXPECT_EQ(run.table[i].animation, cases[i].animation);
        if (cases[i].animation != -1) {
            EXPECT_EQ(run.table[i].frame, cases[i].frame);
        }
    }
}

// The eight bytes after each name contain zeros and an 'x', which is also a name in the
// animations, so a reader that took them for a name or lost its place would give another result.
// The three bytes behind the second entry lie beyond the count of 2 and must not be read as an
// entry.
TEST(IndexTable, SkippedBytesAndTrailingBytesChangeNothing)
{
    Bytes index;
    AppendLe32(&index, 2);
    for (const char* name : {"a", "b"}) {
        AppendLe32(&index, 7);
        AppendName(&index, name);
        index.insert(index.end(), {0xff, 0, 0xff, 0, 'x', 0, 0xff, 0xff});
    }
    index.insert(index.end(), {1, 2, 3});
    TableRun run = ReadTables(index, AnimsOpt({{"x"}, {"b", "a"}}));
    EXPECT_FALSE(run.end.has_value());
    EXPECT_EQ(run.out, "a\nb\n");
    ASSERT_EQ(run.table.size(), 2u);
    EXPECT_EQ(run.table[0].animation, 1);
    EXPECT_EQ(run.table[0].frame, 1);
    EXPECT_EQ(run.table[1].animation, 1);
    EXPECT_EQ(run.table[1].frame, 0);
}

// A table too short for its next count is not malformed; it simply has no more to give. An index
// like that yields no entries, while a short "-ANIMS.OPT" leaves the entry in place with animation
// -1.
TEST(IndexTable, ShortOrEmptyTablesGiveNoEntriesOrNoAnimations)
{
    struct Case {
        const char* what;
        Bytes index;
        Bytes anims;
        size_t entries;
    };
    Bytes zeroCount;
    AppendLe32(&zeroCount, 0);
    Bytes negativeCount;
    AppendLe32(&negativeCount, 0xfffffffe);
    const Bytes oneEntry = IndexOpt({{5, "walk"}});
    // In the last case the four zero bytes are a complete animation without names, and the two
    // bytes after it are the start of a count that never ends.
    const std::vector<Case> cases = {
        {"empty -INDEX.OPT", {}, AnimsOpt({{"walk"}}), 0},
        {"-INDEX.OPT shorter than its count", {1, 0}, AnimsOpt({{"walk"}}), 0},
        {"count 0", zeroCount, AnimsOpt({{"walk"}}), 0},
        {"negative count", negativeCount, AnimsOpt({{"walk"}}), 0},
        {"empty -ANIMS.OPT", oneEntry, {}, 1},
        {"-ANIMS.OPT of 3 bytes", oneEntry, {1, 0, 0}, 1},
        {"-ANIMS.OPT ending inside the second count", oneEntry, Bytes{0, 0, 0, 0, 1, 0}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TableRun run = ReadTables(c.index, c.anims);
        EXPECT_FALSE(run.end.has_value());
        ASSERT_EQ(run.table.size(), c.entries);
        EXPECT_EQ(run.out, c.entries == 0 ? "" : "walk\n");
        if (c.entries == 1) {
            EXPECT_EQ(run.table[0].animation, -1);
            EXPECT_EQ(run.table[0].id, 5u);
        }
    }
}

TEST(IndexTable, MalformedTablesEndTheRunWithOneLineNamingTheFile)
{
    // One byte more than a name may have; the test of 255 bytes below covers the other side of the
    // limit.
    const std::string longName(256, 'n');
    const Bytes anims = AnimsOpt({{"a", "b"}});
    Bytes cutInsideId = IndexOpt({{1, "a"}});
    // Four bytes of count and two of the four id bytes remain.
    cutInsideId.resize(6);
    Bytes cutInsideName = IndexOpt({{1, "abc"}});
    // Keeps the count, the id and the "a" of "abc", so the name has no closing zero.
    cutInsideName.resize(9);
    Bytes cutInsideSkip = IndexOpt({{1, "a"}, {2, "b"}});
    // Takes one of the eight skipped bytes from the second entry. Its name is complete and is
    // therefore still printed.
    cutInsideSkip.resize(cutInsideSkip.size() - 1);
    Bytes countTooLarge = IndexOpt({{1, "a"}});
    // Raises the low byte of the count from 1 to 2 with no second entry behind it.
    countTooLarge[0] = 2;
    Bytes animsTooLongLater = AnimsOpt({{"a"}});
    AppendAnimation(&animsTooLongLater, 1, {longName});
    Bytes animsCutLater = AnimsOpt({{"a"}});
    AppendAnimation(&animsCutLater, 3, {"b"});

    struct Case {
        const char* what;
        Bytes index;
        Bytes anims;
        std::string out;
    };
    const std::string intro = "Malformed -INDEX.OPT file: ";
    // The expected text also fixes where the run stops: names up to the failing entry are printed
    // and later ones are not. With the entries a, z, a, the scan for "z" ends the run, so the last
    // "a" never appears.
    const std::vector<Case> cases = {
        {"index name of 256 bytes", IndexOpt({{1, "a"}, {2, longName}}), anims,
         "a\n" + intro + "a name longer than 255 bytes\n"},
        {"ends inside an id", cutInsideId, anims, intro + "the file ends inside an index entry\n"},
        {"ends inside a name", cutInsideName, anims, intro + "the file ends inside a name\n"},
        {"ends inside the skipped bytes", cutInsideSkip, anims,
         "a\nb\n" + intro + "the file ends inside an index entry\n"},
        {"fewer entries than the count", countTooLarge, anims, "a\n" + intro + "the file ends inside an index entry\n"},
        // A scan for "a" stops before the bad name; the scan for "z" meets it.
        {"-ANIMS.OPT name of 256 bytes", IndexOpt({{1, "a"}, {2, "z"}, {3, "a"}}), animsTooLongLater,
         "a\nz\nMalformed -ANIMS.OPT file: a name longer than 255 bytes\n"},
        {"-ANIMS.OPT ends inside its names", IndexOpt({{1, "A"}, {2, "c"}}), animsCutLater,
         "A\nc\nMalformed -ANIMS.OPT file: the file ends inside a name\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TableRun run = ReadTables(c.index, c.anims);
        EXPECT_EQ(run.end, RunEndsWith(1));
        EXPECT_EQ(run.out, c.out);

        // The quiet reader prints nothing, keeps the same entries and gives
        // the fault of the run's last line.
        TableRun quiet = ReadTables(c.index, c.anims, Reader::kQuiet);
        EXPECT_EQ(quiet.out, "");
        ExpectSameEntries(quiet.table, run.table);
        // Must stop the test on null, because the next line builds a string from this pointer.
        ASSERT_NE(quiet.fault.file, nullptr);
        const std::string lastLine = std::string("Malformed ") + quiet.fault.file + " file: " + quiet.fault.reason + "\n";
        // Only the end is compared, since the run's reader may have printed names before the fault
        // line.
        EXPECT_TRUE(c.out.ends_with(lastLine)) << lastLine;
    }
}

TEST(IndexTable, NamesOf255BytesAreWholeNames)
{
    const std::string longestName(255, 'n');
    Bytes animsLongest;
    AppendAnimation(&animsLongest, 1, {longestName});
    const TableRun run = ReadTables(IndexOpt({{1, longestName}}), animsLongest);
    EXPECT_FALSE(run.end.has_value());
    ASSERT_EQ(run.table.size(), 1u);
    EXPECT_EQ(run.table[0].animation, 0);
}

// A bad -ANIMS.OPT that no scan reaches changes nothing.
TEST(IndexTable, AMalformedAnimsTableNoScanReachesChangesNothing)
{
    Bytes animsCutLater = AnimsOpt({{"a"}});
    AppendAnimation(&animsCutLater, 3, {"b"});
    // "B" matches the "b" at frame 0 of the second animation, so the scan stops before the two
    // names that the count of 3 promises but the file lacks.
    TableRun run = ReadTables(IndexOpt({{1, "a"}, {2, "B"}}), animsCutLater);
    EXPECT_FALSE(run.end.has_value());
    EXPECT_EQ(run.out, "a\nB\n");
    ASSERT_EQ(run.table.size(), 2u);
    EXPECT_EQ(run.table[1].animation, 1);
    EXPECT_EQ(run.table[1].frame, 0);
    TableRun quiet = ReadTables(IndexOpt({{1, "a"}, {2, "B"}}), animsCutLater, Reader::kQuiet);
    EXPECT_EQ(quiet.out, "");
    EXPECT_EQ(quiet.fault.file, nullptr);
    ExpectSameEntries(quiet.table, run.table);
}

// Random tables from a small alphabet, so that names repeat across case and
// within and across animations, some cut short: the one-pass lookup gives
// what a scan per name gives, line for line.
TEST(IndexTable, MatchesARescanPerNameOnRandomTables)
{
    // A fixed seed gives the same tables on each run, so the round number in a failure's trace is
    // enough to find the case again.
    std::mt19937 random(20240611);
    auto randomName = [&random]() {
        // '[' and '{' differ by 0x20, as 'A' and 'a' do, so folding case by that bit alone would
        // wrongly match them. Lengths run from 0 to 2, which makes empty names and repeats common.
        const char letters[] = "aAbB{[";
        std::string name;
        const int length = static_cast<int>(random() % 3);
        for (int i = 0; i < length; ++i) {
            name.push_back(letters[random() % 6]);
        }
        return name;
    };
    for (int round = 0; round < 400; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        Bytes anims;
        const int animations = static_cast<int>(random() % 6);
        for (int a = 0; a < animations; ++a) {
            // Gives -1 to 3, so negative and zero counts turn up among the real ones.
            const int count = static_cast<int>(random() % 5) - 1;
            std::vector<std::string> names;
            for (int p = 0; p < count; ++p) {
                names.push_back(randomName());
            }
            AppendAnimation(&anims, count, names);
        }
        if (!anims.empty() && random() % 3 == 0) {
            // The new size is below the old one, so this cuts at least one byte. The test for
            // empty comes first because the remainder by zero is undefined.
            anims.resize(random() % anims.size());
        }
        std::vector<IndexOptEntry> entries;
        const int count = static_cast<int>(random() % 8);
        for (int i = 0; i < count; ++i) {
            entries.push_back({static_cast<uint32_t>(random()), randomName()});
        }
        Bytes index = IndexOpt(entries);
        if (random() % 5 == 0) {
            index.resize(random() % index.size());
        }

        TableRun expected = ReferenceScan(index, anims);
        TableRun actual = ReadTables(index, anims);
        EXPECT_EQ(actual.end, expected.end);
        EXPECT_EQ(actual.out, expected.out);
        // After a fault only the end and the output are compared; the tables matter when the run
        // goes on.
        if (!expected.end) {
            ExpectSameTables(actual.table, expected.table);
        }
    }
}

// Adds the two files one at a time. An absent file is reported on stderr, unlike a malformed one,
// whose line goes to stdout. The same table serves the three calls, and its final size of 1 shows
// that the failed loads left no entries in the result.
TEST(IndexTable, MissingTablesEndTheRunWithStatus1)
{
    TempDir dir;
    // Declared after dir, so it is destroyed first and the test has left the directory before dir
    // goes.
    InDirectory in(dir.path());
    IndexTable table;

    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(LoadIndexTable(&table), RunEndsWith(1));
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Cannot open -INDEX.OPT file\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    ASSERT_TRUE(WriteBytesToFile("-INDEX.OPT", IndexOpt({{1, "walk01"}})));
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(LoadIndexTable(&table), RunEndsWith(1));
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Cannot open -ANIMS.OPT file\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");  // no name printed

    // Three animations without names come first, so the match has animation 3, and "x" before it
    // makes the frame 1. The printed name keeps the spelling of "-INDEX.OPT", not that of the
    // match.
    ASSERT_TRUE(WriteBytesToFile("-ANIMS.OPT", AnimsOpt({{}, {}, {}, {"x", "WALK01"}})));
    testing::internal::CaptureStdout();
    EXPECT_EQ(LoadIndexTable(&table), RunGoesOn());
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "walk01\n");
    ASSERT_EQ(table.size(), 1u);
    EXPECT_EQ(table[0].animation, 3);
    EXPECT_EQ(table[0].frame, 1);
}

}  // namespace
