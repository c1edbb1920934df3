/*
 * Maps an export directory's manifest into memory and has it parsed into page content, telling a
 * missing manifest from a malformed one.
 */
#include "preview/export_dir.h"

#include <cstdio>
#include <string_view>

#include "export_dir/paths.h"
#include "platform/mapped_file.h"
#include "preview/preview.h"

ManifestRead LoadExportPage(const std::string& dir, PageContent* content)
{
    const std::string path = JoinPath(dir, kManifestFile);
    MappedFile manifest;
    if (!MapFileForReading(path.c_str(), &manifest)) {
        return ManifestRead::kNotExport;
    }
    // Only a view of the mapped bytes, so `manifest` must stay alive while they are parsed.
    const std::string_view text(reinterpret_cast<const char*>(manifest.data), manifest.size);
    std::string error;
    const ManifestRead read = ReadManifestPage(text, content, &error);
    if (read == ManifestRead::kMalformed) {
        std::fprintf(stderr, "Malformed %s: %s\n", path.c_str(), error.c_str());
    }
    return read;
}
