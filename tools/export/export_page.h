// index.html of an export's output directory: the animation page, made from
// the text of the manifest as morvane-preview makes it for the directory, so
// that both write the same page.
#pragma once

#include <string>

#include "export/output_dir.h"

// Writes the page of `manifestJson` as index.html.  False with the reason in
// *error.
bool WriteExportPage(const OutputDir& dir, const std::string& manifestJson, std::string* error);
