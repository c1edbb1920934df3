/*
 * Runs a list of option words through the export's own option parser and lowers two limits in the
 * settings that result.
 */
#include "support/export_settings.h"

#include "export/options.h"

ExportSettings CappedExportSettings(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), "morvane-export");
    std::vector<char*> argv;
    for (std::string& word : arguments) {
        // These pointers aim into `arguments`, which must not change until parsing is done.
        argv.push_back(word.data());
    }
    ExportOptions options;
    std::string error;
    ParseOptions(static_cast<int>(argv.size()), argv.data(), &options, &error);
    ExportSettings settings = SettingsFor(options, "fuzz");
    // Set last, so that no option can raise them.
    settings.sheetBudget = int64_t{16} << 20;
    settings.maxPixels = int64_t{1} << 16;
    return settings;
}
