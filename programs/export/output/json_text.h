// Strings of the export's JSON files.  Names from the container are its
// bytes, each taken as a Latin-1 character, so that every byte survives.
#pragma once

#include <string>

// `text` as a JSON string, each byte a Latin-1 character.
void AppendJsonLatin1(std::string* out, const std::string& text);

// A name the user gave: kept as it is when it is UTF-8 already, taken as
// Latin-1 otherwise.
void AppendJsonGiven(std::string* out, const std::string& text);

// The same names in UTF-8, as the JSON text gives them.
std::string Latin1ToUtf8(const std::string& bytes);
std::string GivenToUtf8(const std::string& text);
