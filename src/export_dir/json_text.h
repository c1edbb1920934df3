// The JSON files of an export: its manifest and its atlases' JSON.
// nlohmann-json writes every key and value, the library the readers read
// them back with, so that the writer and the readers agree on every escape;
// the layout is the files' own: one item of a long list per line, a space
// after each colon and comma.  Names from the container go in as latin1.h
// makes them UTF-8.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

// Objects keep their fields in the order they are set.
using OrderedJson = nlohmann::ordered_json;

// `value` on one line.
void AppendJsonLine(std::string* out, const OrderedJson& value);

// The fields of `object` (at least one) on one line, without the closing
// brace, so that fields on lines of their own can follow.
void AppendJsonHead(std::string* out, const OrderedJson& object);

// `"key": `, the key as a JSON string (UTF-8).
void AppendJsonKey(std::string* out, std::string_view key);

// A field that starts a line of its own: a comma, a line break, `indent`
// spaces and `"key": `.
void AppendJsonKeyOnNewLine(std::string* out, int indent, std::string_view key);

// A list ("[]") or an object ("{}") of `count` items, each on a line of its
// own after `indent` spaces; item(out, i) appends the i-th.  Items are
// written one at a time, so that a long list is never held as a whole tree.
template <typename Item>
void AppendJsonLines(std::string* out, const char (&brackets)[3], int indent, size_t count, Item item)
{
    out->push_back(brackets[0]);
    for (size_t i = 0; i < count; ++i) {
        out->append(i == 0 ? "\n" : ",\n");
        out->append(static_cast<size_t>(indent), ' ');
        item(out, i);
    }
    out->push_back(brackets[1]);
}
