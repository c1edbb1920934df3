// morvane-preview on an output directory of morvane-export: the page comes
// from the directory's manifest.json and goes to its index.html, the page
// the export wrote there.
#pragma once

#include <string>

#include "page/manifest_page.h"

// Reads DIR/manifest.json into `content`.  kNotExport when there is no such
// file or morvane-export did not write it (a file of that name extracted
// into a working directory of the tool); kMalformed after one line on
// standard error.
ManifestRead LoadExportPage(const std::string& dir, PageContent* content);
