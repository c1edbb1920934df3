// The settings of an export from its command line.
#pragma once

#include <string>

#include "export/export_context.h"
#include "export/options.h"

// What the options ask of every container's export; `version` names the
// program in the manifest and the atlases.  The sheet budget and the limits
// keep their defaults.
ExportSettings SettingsFor(const ExportOptions& options, const std::string& version);
