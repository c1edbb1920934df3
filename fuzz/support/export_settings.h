// The export's settings for a command line, as the fuzzers that run the
// export take them.
#pragma once

#include <string>
#include <vector>

#include "export/settings.h"

// The settings of `morvane-export ARGUMENTS`, with frames, canvases and the
// sheet budget capped small, so that an input cannot spend its time
// allocating.
ExportSettings CappedExportSettings(std::vector<std::string> arguments);
