/*
 * Merges file edits and sheet edits into two parallel lists, where sources[i] tells where
 * changes[i] gets its data. The sources point into the context's edits, which must outlive them
 * unmoved.
 */
#include "import/plan/changes.h"

#include <algorithm>
#include <utility>

void BuildChanges(const ImportContext& context, const std::set<uint32_t>& sheets, std::vector<RecordChange>* changes,
                  std::vector<ChangeSource>* sources)
{
    std::vector<std::pair<RecordChange, ChangeSource>> all;
    std::set<uint32_t> taken;
    for (const FileEdit& file : context.edits.files) {
        RecordChange change;
        // A bad edit is passed over before it claims the ID, so another file or the sheet can
        // still take the record.
        if (!context.edits.edits[file.edit].bad && taken.insert(file.id).second &&
            ChangeOf(context.container, file.id, &change)) {
            all.emplace_back(change, ChangeSource{&file, nullptr});
        }
    }
    for (uint32_t id : sheets) {
        RecordChange change;
        if (taken.insert(id).second && ChangeOf(context.container, id, &change)) {
            change.sheet = true;
            all.emplace_back(change, ChangeSource{nullptr, &context.edits.sheets.at(id)});
        }
    }
    // WriteNewContainer copies the original forwards from one change to the next.
    std::sort(all.begin(), all.end(),
              [](const auto& a, const auto& b) { return a.first.header < b.first.header; });
    for (auto& [change, source] : all) {
        changes->push_back(std::move(change));
        sources->push_back(source);
    }
}
