/*
 * Maps the manifest file, parses it and turns each failing status into a message for the user. A
 * file that cannot be mapped counts as kNotExport, and the manifest is emptied before anything is
 * tried.
 */
#include "import/input/export_manifest.h"

#include <string_view>

#include "platform/mapped_file.h"

ManifestStatus ReadExportManifest(const std::string& path, ExportManifest* manifest, std::string* error)
{
    *manifest = ExportManifest{};
    MappedFile file;
    if (!MapFileForReading(path.c_str(), &file)) {
        *error = "cannot read its manifest.json";
        return ManifestStatus::kNotExport;
    }
    ManifestFault fault;
    // The parser gets a view of the mapped bytes, not a copy, so the mapping must last until it
    // returns.
    const ManifestStatus status =
        ReadManifest(std::string_view(reinterpret_cast<const char*>(file.data), file.size),
                     kManifestTies | kManifestFiles | kManifestNameBytes, manifest, &fault);
    switch (status) {
    case ManifestStatus::kRead:
        break;
    case ManifestStatus::kNotExport:
    case ManifestStatus::kMalformed:
        *error = "its manifest.json is not the manifest of an export";
        break;
    case ManifestStatus::kUntied:
        *error = "its manifest.json does not say which container it was made from (an export older than the import)";
        break;
    }
    return status;
}
