// The page of an export's output directory, read from its manifest.json: the
// page that morvane-export writes there and that morvane-preview writes for
// that directory again, so that both are the same.
#pragma once

#include <string>
#include <string_view>

#include "page/page.h"

enum class ManifestRead {
    kRead,
    kNotExport,  // not a JSON object whose "program" names morvane-export
    kMalformed,  // an export's manifest, but a field the page needs is wrong
};

// The page content of an export from the text of its manifest.json: the
// container's name, the rate ("fps", 10 when absent), and every animation
// with its frames' numbers, names, sizes and whether it has a WebP file.
// Nothing of the text is trusted: files are named from the numbers alone.
// With kMalformed, *error says which field is wrong.
ManifestRead ReadManifestPage(std::string_view json, PageContent* content, std::string* error);
