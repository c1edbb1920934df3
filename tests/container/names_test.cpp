#include "container/names.h"

#include <gtest/gtest.h>

TEST(IsSafeOutputName, RefusesNamesThatLeaveTheWorkingDirectory)
{
    struct Case {
        const char* name;
        bool safe;
    };
    const Case cases[] = {
        {"a.txt", true},
        {"sub/a.txt", true},
        {"sub\\a.txt", true},
        {"..a", true},
        {"a..", true},
        {"a/..b/c", true},
        {"./a", true},
        {"ab:c", true},
        {"a:b", false},
        {"1:x", true},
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
    for (const Case& c : cases) {
        EXPECT_EQ(IsSafeOutputName(c.name), c.safe) << c.name;
    }
}

TEST(IsPngName, NeedsMoreThanTheExtensionAndIgnoresCase)
{
    struct Case {
        const char* name;
        bool png;
    };
    const Case cases[] = {
        {"a.PNG", true}, {"b.png", true},      {"c.Png", true},  {"dir\\walk.pNg", true},
        {".PNG", false}, {"a.PNG.bak", false}, {"a.jpg", false}, {"png", false},
        {"", false},     {"apng", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsPngName(c.name), c.png) << c.name;
    }
}

TEST(IsConverterName, MatchesTheConverterInAnySpellingOfTheWorkingDirectory)
{
    struct Case {
        const char* name;
        bool converter;
    };
    const Case cases[] = {
        {"png2pnm.exe", true},   {"PNG2PNM.EXE", true},    {"Png2Pnm.Exe", true},
        {"./png2pnm.exe", true}, {".\\png2pnm.exe", true}, {"././/png2pnm.exe", true},
        {"png2pnm.ex", false},   {"sub/png2pnm.exe", false}, {"png2pnm.exe.bak", false},
        {"xpng2pnm.exe", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsConverterName(c.name), c.converter) << c.name;
    }
}
