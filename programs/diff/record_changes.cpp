/*
 * Reports added, removed and changed records and directory names by comparing stored bytes.
 * CompareRecords goes through the old table, then the new one for what only it holds. CompareFiles
 * first pairs vanished names with new ones of the same bytes, then reports the old directory in
 * order, and last the new names that no rename has used. Both lean on SameRecordBytes, whose
 * answers are kept in the old side, and append to the caller's list.
 */
#include "diff/record_changes.h"

#include <map>
#include <unordered_map>
#include <utility>

#include "common/content_hash.h"

namespace {

// The directory names that name record `id`, in directory order.
std::vector<std::string> NamesOf(const DiffSide& side, uint32_t id)
{
    std::vector<std::string> names;
    for (const DirectoryItem& item : side.input.items) {
        if (item.entry.id == id) {
            names.push_back(item.entry.name);
        }
    }
    return names;
}

// The first slot of every record ID but the directory's, in table order.
std::vector<uint32_t> RecordIds(const DiffSide& side)
{
    std::vector<uint32_t> ids;
    const RecordTable& table = side.input.records;
    for (uint32_t slot = 1; slot < table.count(); ++slot) {
        // Only the slot that firstSlot names for an ID passes: if slots 1 to 3 hold IDs 7, 9 and
        // 7, the result is 7, 9. Starting at slot 1 leaves out the directory.
        const auto first = table.firstSlot.find(table.slots[slot].id);
        if (first != table.firstSlot.end() && first->second == slot) {
            ids.push_back(table.slots[slot].id);
        }
    }
    return ids;
}

uint32_t StatedSize(const DiffSide& side, uint32_t id)
{
    RecordData record;
    // A missing record counts as size 0.
    return FindRecordData(side.input, id, &record) ? record.stated : 0;
}

// The size a record's header states, and what the file holds of it when the
// file ends first.
std::string SizeText(const DiffSide& side, uint32_t id, OrderedJson* data, const char* field)
{
    RecordData record;
    FindRecordData(side.input, id, &record);
    (*data)[field] = record.stated;
    // A record cut short shows both sizes: 4096 stated with 1000 present reads "4096 (1000 held)",
    // and the data gains a second field such as old_size_held.
    if (record.size == record.stated) {
        return std::to_string(record.stated);
    }
    (*data)[std::string(field) + "_held"] = record.size;
    return std::to_string(record.stated) + " (" + std::to_string(record.size) + " held)";
}

// A null side means the record is absent there; at least one side must be given, since the names
// are read from it. A changed record reads like "120 -> 132 bytes, named A, B" after its ID.
void AddRecordChange(const char* kind, uint32_t id, const DiffSide* before, const DiffSide* after,
                     ChangeList* list)
{
    Change change = MakeChange(kind);
    change.data["id"] = Hex8(id);
    change.text = Hex8(id) + ":";
    if (before != nullptr) {
        change.text += " " + SizeText(*before, id, &change.data, "old_size");
    }
    if (after != nullptr) {
        change.text += std::string(before != nullptr ? " ->" : "") + " " + SizeText(*after, id, &change.data, "new_size");
    }
    change.text += " bytes";
    // The new side's names are preferred; a removed record has only the old ones.
    const std::vector<std::string> names = NamesOf(after != nullptr ? *after : *before, id);
    change.data["names"] = OrderedJson::array();
    for (size_t i = 0; i < names.size(); ++i) {
        change.text += (i == 0 ? ", named " : ", ") + PrintableName(names[i]);
        change.data["names"].push_back(Latin1ToUtf8(names[i]));
    }
    AddChange(list, std::move(change));
}

}  // namespace

void CompareRecords(const DiffSide& before, const DiffSide& after, ChangeList* list)
{
    for (const uint32_t id : RecordIds(before)) {
        // Absence is tested first, because SameRecordBytes also answers false for a missing record
        // and would make a removal look like a change.
        if (!HasRecord(after, id)) {
            AddRecordChange("record-removed", id, &before, nullptr, list);
        } else if (!SameRecordBytes(before, id, after, id)) {
            AddRecordChange("record-changed", id, &before, &after, list);
        }
    }
    // Records on both sides were settled by the first loop, so only additions are left.
    for (const uint32_t id : RecordIds(after)) {
        if (!HasRecord(before, id)) {
            AddRecordChange("record-added", id, nullptr, &after, list);
        }
    }
}

namespace {

uint64_t HashOfRecord(const DiffSide& side, uint32_t id)
{
    const ByteSpan bytes = RecordBytes(side, id);
    // The flipped bit keeps a missing record, whose span is empty, from hashing like a record that
    // exists but holds no bytes.
    return ContentHash(bytes.data, bytes.size) ^ (HasRecord(side, id) ? 0 : 1);
}

void AddFileChange(const char* kind, const std::string& name, const std::string& text, ChangeList* list)
{
    Change change = MakeChange(kind);
    change.data["name"] = Latin1ToUtf8(name);
    change.text = PrintableName(name) + text;
    AddChange(list, std::move(change));
}

// The names of a side's directory, each once, in the order of their first
// entries.
std::vector<std::string> NamesInOrder(const DiffSide& side)
{
    std::vector<std::string> names;
    std::unordered_map<std::string, bool> seen;
    for (const DirectoryItem& item : side.input.items) {
        // Entries A, B, A give A, B. The position is that of the first entry, while the record ID
        // in files is that of the last.
        if (seen.emplace(item.entry.name, true).second) {
            names.push_back(item.entry.name);
        }
    }
    return names;
}

// The names of a side that the other lacks, in directory order.
std::vector<std::string> OnlyIn(const DiffSide& side, const DiffSide& other)
{
    std::vector<std::string> names;
    for (std::string& name : NamesInOrder(side)) {
        if (other.files.count(name) == 0) {
            names.push_back(std::move(name));
        }
    }
    return names;
}

}  // namespace

void CompareFiles(const DiffSide& before, const DiffSide& after, ChangeList* list)
{
    // Names gone, by the hash of their bytes, for the renames.
    std::multimap<uint64_t, std::string> gone;
    for (const std::string& name : OnlyIn(before, after)) {
        // A multimap, since several vanished names may hold the same bytes. The lookup with at()
        // cannot fail: OpenDiffSide put every directory name into files.
        gone.emplace(HashOfRecord(before, before.files.at(name)), name);
    }
    std::map<std::string, std::string> renamedTo;
    for (const std::string& name : OnlyIn(after, before)) {
        const uint32_t id = after.files.at(name);
        const auto found = gone.find(HashOfRecord(after, id));
        // The hash only proposes a candidate; the bytes decide, so a collision cannot pass as a
        // rename.
        if (found != gone.end() && SameRecordBytes(before, before.files.at(found->second), after, id)) {
            renamedTo[found->second] = name;
            // Each vanished name is used once: if its bytes turn up under two new names, the first
            // in the new directory is the rename and the other is reported as added.
            gone.erase(found);
        }
    }
    for (const std::string& name : NamesInOrder(before)) {
        const uint32_t oldId = before.files.at(name);
        const auto newId = after.files.find(name);
        // Renames are looked up before removals, because a renamed name is missing from the new
        // side too.
        if (const auto renamed = renamedTo.find(name); renamed != renamedTo.end()) {
            Change change = MakeChange("file-renamed");
            change.data["name"] = Latin1ToUtf8(name);
            change.data["new_name"] = Latin1ToUtf8(renamed->second);
            change.text = PrintableName(name) + " -> " + PrintableName(renamed->second);
            AddChange(list, std::move(change));
        } else if (newId == after.files.end()) {
            // Equal bytes under another record ID are no change, so a name whose record was merely
            // renumbered is not reported.
            AddFileChange("file-removed", name, ": record " + Hex8(oldId), list);
        } else if (!SameRecordBytes(before, oldId, after, newId->second)) {
            AddFileChange("file-changed", name,
                          ": record " + Hex8(oldId) + " -> " + Hex8(newId->second) + ", " +
                              std::to_string(StatedSize(before, oldId)) + " -> " +
                              std::to_string(StatedSize(after, newId->second)) + " bytes",
                          list);
        }
    }
    // renamedTo is keyed by old name; this turns it round so that new names can be looked up.
    std::map<std::string, bool> renamedNames;
    for (const auto& [from, to] : renamedTo) {
        renamedNames[to] = true;
    }
    for (const std::string& name : OnlyIn(after, before)) {
        if (renamedNames.count(name) == 0) {
            AddFileChange("file-added", name, ": record " + Hex8(after.files.at(name)), list);
        }
    }
}
