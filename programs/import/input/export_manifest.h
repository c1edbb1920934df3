// What an export's manifest.json says that the import needs: which container
// the export was made from, the files it wrote, and every frame it wrote with
// the hash of its pixels and its name as the container's bytes.
#pragma once

#include <string>

#include "export_dir/manifest_read.h"

// Reads EXPORT_DIR/manifest.json.  Anything but kRead comes with the
// import's words for it in *error: kUntied when it lacks the container's
// size and hash or a frame's hash (an export older than the import).
ManifestStatus ReadExportManifest(const std::string& path, ExportManifest* manifest, std::string* error);
