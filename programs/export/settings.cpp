/*
 * Copies the options' ExportChoices into the settings in one assignment, then adds the version
 * strings.
 */
#include "export/settings.h"

ExportSettings SettingsFor(const ExportOptions& options, const std::string& version)
{
    ExportSettings settings;
    static_cast<ExportChoices&>(settings) = options;
    settings.version = version;
    settings.program = "morvane-export " + version;
    return settings;
}
