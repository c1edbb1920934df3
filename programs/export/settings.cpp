#include "export/settings.h"

ExportSettings SettingsFor(const ExportOptions& options, const std::string& version)
{
    ExportSettings settings;
    settings.fps = options.fps;
    settings.animations = options.animations;
    settings.gif = options.gif;
    settings.atlas = options.atlas;
    settings.godot = options.godot;
    settings.godot3 = options.godot3;
    settings.aseprite = options.aseprite;
    settings.atlasLayout = options.atlasLayout;
    settings.opaque = options.opaque;
    settings.force = options.force;
    settings.quiet = options.quiet;
    settings.version = version;
    settings.program = "morvane-export " + version;
    return settings;
}
