// Windows only: the command line that hands an argument vector to a program
// whole, for the Windows test helpers as well.
#pragma once

#include <string>
#include <vector>

// Each argument quoted by the rules of a program's start-up code where it
// needs it (empty, blanks, quotes), backslashes before a quote doubled.
std::string QuoteCommandLine(const std::vector<std::string>& args);
