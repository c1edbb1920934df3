/*
 * Copies the container's directory entries into the output directory. Each entry has its name
 * checked, its record looked up, its path chosen and its directory made before the bytes are
 * written. A failure at any step is noted in the context's problems and ends that entry only, so
 * the rest are still exported.
 */
#include "export/output/entries.h"

#include <cinttypes>
#include <cstdio>
#include <string>

#include "common/path_parts.h"
#include "container/names.h"

namespace {


}  // namespace

void WriteEntries(ExportContext* context)
{
    const ContainerInput& input = context->input;
    // The test for a positive count comes first, because a negative one would turn into a huge
    // size_t in the cast.
    if (input.declaredItems > 0 && static_cast<size_t>(input.declaredItems) > input.items.size()) {
        AddProblem(&context->problems, "directory",
                   "it states " + std::to_string(input.declaredItems) + " entries, the container ends after " +
                       std::to_string(input.items.size()));
    }
    ReleaseQueue releases(input);
    for (const DirectoryItem& item : input.items) {
        const std::string& name = item.entry.name;
        const std::string what = "file " + name;
        // This check must come before any path is built from the name.
        if (!item.terminated || !IsSafeOutputName(name.c_str())) {
            AddProblem(&context->problems, what, "the name is refused: it could lead out of the output directory");
            continue;
        }
        RecordData record;
        if (!FindRecordData(input, item.entry.id, &record)) {
            char message[64];
            std::snprintf(message, sizeof message, "no record has its ID 0x%08x", item.entry.id);
            AddProblem(&context->problems, what, message);
            continue;
        }
        std::string relative;
        if (IsPngName(name.c_str())) {
            relative = SheetFile(item.entry.id);
            // The PNG is filed by record ID, not by its name, and its sheet is noted under the
            // same ID.
            ManifestSheet& sheet = context->sheets[item.entry.id];
            sheet.id = item.entry.id;
            sheet.stored = true;
        } else {
            relative = EntryFile(name);
        }
        std::string error;
        if (!EnsureDirectory(&context->dir, std::string(ParentPath(relative)))) {
            AddProblem(&context->problems, what, "cannot make the directory for " + relative);
            continue;
        }
        const bool written = WriteOutputFile(context->dir, relative, record.data, record.size, &error,
                                             [&releases](const unsigned char* piece, size_t size) {
                                                 // Runs only after a piece has been written, so its
                                                 // memory is no longer needed for this file.
                                                 QueueRelease(&releases, piece, size);
                                             });
        if (!written) {
            AddProblem(&context->problems, what, error);
            continue;
        }
        // The shortened file is kept: with 100 of 120 stated bytes present, 100 are written and
        // the problem says so.
        if (record.size < record.stated) {
            AddProblem(&context->problems, what,
                       "its record runs past the end of the container: " + std::to_string(record.size) + " of " +
                           std::to_string(record.stated) + " bytes written");
        }
    }
}
