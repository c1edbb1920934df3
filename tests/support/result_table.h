// A table of inputs and the result a function must give for each, for the
// many small functions of names and text.
#pragma once

#include <utility>
#include <vector>

#include <gtest/gtest.h>

template <typename Result>
using ResultTable = std::vector<std::pair<const char*, Result>>;

// Expects function(input) == result for every row, naming the input of a
// row that differs.
template <typename Result, typename Function>
void ExpectResults(Function function, const ResultTable<Result>& table)
{
    for (const auto& [input, result] : table) {
        EXPECT_EQ(function(input), result) << "for \"" << input << "\"";
    }
}
