// Names in an export's JSON files: the container's bytes, each byte taken as
// a Latin-1 character and written as UTF-8, so that every byte survives and
// comes back.
#pragma once

#include <string>

// Container bytes, each a Latin-1 character, as UTF-8.
std::string Latin1ToUtf8(const std::string& bytes);

// The inverse: UTF-8 text back into the bytes whose Latin-1 characters it
// holds; false when it holds a character beyond Latin-1.
bool Latin1Bytes(const std::string& utf8, std::string* bytes);

// A name the user gave: kept as it is when it is UTF-8 already, taken as
// Latin-1 otherwise, so that it is always UTF-8 as the readers take it.
std::string GivenToUtf8(const std::string& text);
