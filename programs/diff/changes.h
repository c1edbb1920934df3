// The changes a comparison finds, each once as a line of text and once as
// data: a fixed word that names its kind, the rest of its line, and its
// fields for JSON.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "export_dir/json_text.h"
#include "export_dir/latin1.h"

struct Change {
    std::string kind;  // "record-changed", "frame-changed", ...
    std::string text;  // the line after the kind
    OrderedJson data;  // "kind" first, then the change's own fields
};

struct ChangeList {
    std::vector<Change> changes;
    std::map<std::string, size_t> counts;  // by kind
    bool trouble = false;                  // a problem line: the status becomes 2
};

// Starts a change of `kind`: its data holds the kind, the caller adds the
// text and the fields.
Change MakeChange(std::string_view kind);

void AddChange(ChangeList* list, Change change);

// A problem of one item (a sheet that does not decode): a line of kind
// "problem", and the status 2.
void AddProblem(ChangeList* list, const std::string& item, const std::string& why);

// "%08x".
std::string Hex8(uint32_t value);

// "AAAAAAAA/FFFFFFFF": a frame's place, as the export names its file.
std::string FramePlace(uint32_t animation, uint32_t number);

// A name from the container as printed on a line: its bytes, but control
// bytes as \xHH, so that a line stays one line.
std::string PrintableName(std::string_view name);

// The closing line's text: every kind with its count, or "no differences".
std::string SummaryText(const ChangeList& list);

// The same as data: {"kind": "summary", "counts": {...}}.
OrderedJson SummaryData(const ChangeList& list);
