#include "extractor/extract/converter_names.h"

#include <gtest/gtest.h>

#include "support/result_table.h"

TEST(IsConverterName, MatchesTheConverterInAnySpellingOfTheWorkingDirectory)
{
    const ResultTable<bool> names = {
        {"png2pnm.exe", true},   {"PNG2PNM.EXE", true},    {"Png2Pnm.Exe", true},
        {"./png2pnm.exe", true}, {".\\png2pnm.exe", true}, {"././/png2pnm.exe", true},
        {"png2pnm.ex", false},   {"sub/png2pnm.exe", false}, {"png2pnm.exe.bak", false},
        {"xpng2pnm.exe", false},
    };
    ExpectResults(IsConverterName, names);
}
