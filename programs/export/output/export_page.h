// index.html of an export's output directory: the animation page, made from
// what the manifest says, the same page that morvane-preview makes from the
// manifest's text for the directory.
#pragma once

#include <string>

#include "export_dir/manifest_write.h"
#include "export/output/output_dir.h"
#include "page/page.h"

// What the page shows of the manifest, as the manifest's text gives it.
PageContent ExportPageContent(const Manifest& manifest);

// Writes the page of `manifest` as index.html.  False with the reason in
// *error.
bool WriteExportPage(const OutputDir& dir, const Manifest& manifest, std::string* error);
