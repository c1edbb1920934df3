/*
 * Joins the index table with the animations table. An index entry's name is looked up among the
 * animations, and the entry is stored with the place found or with the defaults. Entries stored
 * before a fault stay in the table.
 */
#include "frames/index_table.h"

#include <string_view>

#include "frames/anims_records.h"
#include "frames/index_records.h"

bool ResolveIndexTable(TableBytes index, TableBytes anims, IndexTable* table, TableFault* fault)
{
    table->clear();
    *fault = TableFault{};
    IndexReader reader = StartIndexRecords(index);
    // Without entries the animations table is not looked at, so its faults go untold.
    if (reader.left == 0) {
        return true;
    }
    table->reserve(IndexRecordsAtMost(reader));
    const AnimationIndex animations = IndexAnimations(anims);
    IndexRecord record;
    while (NextIndexRecord(&reader, &record, fault)) {
        if (record.fault.reason != nullptr) {
            *fault = record.fault;
            return false;
        }
        IndexEntry entry;
        entry.id = record.id;
        AnimationPlace place;
        switch (FindAnimation(animations, record.name, &place)) {
        case AnimationLookup::kFound:
            entry.animation = place.animation;
            entry.frame = place.frame;
            break;
        case AnimationLookup::kNotFound:
            break;
        case AnimationLookup::kMalformed:
            *fault = FaultAfterName(kAnimsFile, animations.fault, record.name);
            return false;
        }
        entry.name = record.name;
        table->push_back(std::move(entry));
    }
    // The loop also ends on a fault before a name; only the reason tells that from the end of the
    // table.
    return fault->reason == nullptr;
}
