/*
 * Runs IsSafeOutputName and IsPngName over tables that pair a file name with the answer expected,
 * and hands table and predicate together to ExpectResults. Answers that differ by platform are
 * worked out with OnWindows() in the first table; the second test holds rules for Windows alone
 * and skips itself elsewhere.
 */
#include "container/names.h"

#include <gtest/gtest.h>

#include "support/result_table.h"
#include "support/tool_runner.h"

TEST(IsSafeOutputName, RefusesNamesThatLeaveTheWorkingDirectory)
{
    // Slash and backslash both part a name on either platform. A part that is exactly ".." refuses
    // the name, even in "a/..", while "..a" and "..b" are ordinary parts. One letter before a
    // colon reads as a drive and is refused everywhere; "1:x" and "ab:c" fall on Windows only.
    const ResultTable<bool> names = {
        {"a.txt", true},
        {"sub/a.txt", true},
        {"sub\\a.txt", true},
        {"..a", true},
        {"a..", !OnWindows()},  // Windows drops trailing dots
        {"a/..b/c", true},
        {"./a", true},
        {"ab:c", !OnWindows()},  // an alternate data stream on Windows
        {"a:b", false},
        {"1:x", !OnWindows()},
        {"", true},  // opening it fails instead
        {"/etc/passwd", false},
        {"\\x.txt", false},
        {"..", false},
        {"../x.txt", false},
        {"..\\x.txt", false},
        {"a/../../x", false},
        {"a\\..\\..\\x", false},
        {"a/..", false},
        {"C:x.txt", false},
        {"c:\\x.txt", false},
        {"z:", false},
    };
    ExpectResults(IsSafeOutputName, names);
}

TEST(IsSafeOutputName, RefusesWhatWindowsWouldCreateUnderAnotherName)
{
    if (!OnWindows()) {
        GTEST_SKIP() << "Windows-only name rules";
    }
    // The device is looked for in what precedes the first dot, less trailing blanks: "nul .txt" is
    // refused and "a.con" passes.
    const ResultTable<bool> names = {
        // Device names, in any letter case and with any extension.
        {"CON", false}, {"nul", false}, {"Aux.txt", false}, {"sub/prn.tar.gz", false},
        {"com1", false}, {"LPT9.png", false}, {"nul .txt", false}, {"sub\\con\\a.txt", false},
        {"CONSOLE", true}, {"com0", true}, {"lpt10", true}, {"xnul", true}, {"a.con", true},
        // Alternate data streams: a colon anywhere.
        {"a.txt:hidden", false}, {"sub/a:b", false}, {"a.txt::$DATA", false},
        // Trailing dots and blanks of any part.
        {"a.", false}, {"a ", false}, {"sub./a", false}, {"sub /a", false}, {"a. .", false},
        {".a", true}, {" a", true}, {"a b.txt", true}, {"./a", true},
    };
    ExpectResults(IsSafeOutputName, names);
}

TEST(IsPngName, NeedsMoreThanTheExtensionAndIgnoresCase)
{
    // ".PNG" has nothing before its extension, and "apng" ends in the letters but lacks the dot.
    const ResultTable<bool> names = {
        {"a.PNG", true}, {"b.png", true},      {"c.Png", true},  {"dir\\walk.pNg", true},
        {".PNG", false}, {"a.PNG.bak", false}, {"a.jpg", false}, {"png", false},
        {"", false},     {"apng", false},
    };
    ExpectResults(IsPngName, names);
}
