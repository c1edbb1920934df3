/*
 * Collects the differences a comparison finds, each as a line of text and as JSON data, and sums
 * them up by kind in both forms. An entry starts in MakeChange, is filled in, and goes through
 * AddChange, which keeps the counts in step with the list.
 */
#include "diff/changes.h"

#include <cstdio>
#include <utility>

Change MakeChange(std::string_view kind)
{
    Change change;
    change.kind = kind;
    change.data["kind"] = change.kind;
    return change;
}

void AddChange(ChangeList* list, Change change)
{
    // Counted before the move, which may leave `change.kind` empty.
    ++list->counts[change.kind];
    list->changes.push_back(std::move(change));
}

void AddProblem(ChangeList* list, const std::string& item, const std::string& why)
{
    Change change = MakeChange("problem");
    change.text = item + ": " + why;
    // JSON text has to be UTF-8, while `text` keeps the bytes as given.
    change.data["item"] = Latin1ToUtf8(item);
    change.data["message"] = Latin1ToUtf8(why);
    AddChange(list, std::move(change));
    list->trouble = true;
}

std::string Hex8(uint32_t value)
{
    // Eight digits and the terminating zero: 0x1f gives "0000001f".
    char text[9];
    std::snprintf(text, sizeof text, "%08x", value);
    return text;
}

std::string FramePlace(uint32_t animation, uint32_t number)
{
    return Hex8(animation) + "/" + Hex8(number);
}

std::string PrintableName(std::string_view name)
{
    std::string out;
    for (const char c : name) {
        // Where char is signed, bytes from 0x80 up would be negative and wrongly escaped as
        // control characters.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            out += escaped;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::string SummaryText(const ChangeList& list)
{
    if (list.counts.empty()) {
        return "no differences";
    }
    std::string text;
    for (const auto& [kind, count] : list.counts) {
        text += (text.empty() ? "" : ", ") + std::to_string(count) + " " + kind;
    }
    return text;
}

OrderedJson SummaryData(const ChangeList& list)
{
    OrderedJson data;
    data["kind"] = "summary";
    // Set here so that an empty list still gives an object, not null.
    data["counts"] = OrderedJson::object();
    for (const auto& [kind, count] : list.counts) {
        data["counts"][kind] = count;
    }
    return data;
}
