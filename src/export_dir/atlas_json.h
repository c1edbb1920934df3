// The JSON file beside an atlas, in the sprite-sheet layouts that game
// frameworks import: "array", whose "frames" lists every frame in order with
// its name as "filename", and "hash", whose "frames" is an object keyed by
// frame name.  Both give each frame's rectangle in the atlas ("frame"), the
// same rectangle within the frame ("spriteSourceSize"), the frame's size
// ("sourceSize"), whether it was trimmed, and its duration, and "meta" names
// the program, the atlas file, its size and one tag spanning every frame.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Where one frame lies: its kept rectangle within the frame and in the atlas.
struct AtlasPlace {
    uint32_t sourceWidth = 0;  // the frame's own size
    uint32_t sourceHeight = 0;
    uint32_t trimX = 0;  // the kept rectangle's top left within the frame
    uint32_t trimY = 0;
    uint32_t width = 0;  // the kept rectangle's size
    uint32_t height = 0;
    uint32_t x = 0;  // its top left in the atlas
    uint32_t y = 0;
};

enum class AtlasLayout { kArray, kHash };

struct AtlasDescription {
    std::string app;        // the program's name
    std::string version;
    std::string image;      // the atlas file's name
    std::string animation;  // the animation's name (container bytes)
    uint32_t width = 0;     // the atlas's size
    uint32_t height = 0;
    int duration = 100;     // milliseconds each frame is shown
    AtlasLayout layout = AtlasLayout::kArray;
};

// `names` are the frames' names (container bytes), one per place.  In the
// hash layout a name that an earlier frame has already given its key becomes
// "NAME#2", "NAME#3" ..., the first that no frame of the animation is named
// and no earlier frame took, so that every frame keeps a key of its own.
std::string AtlasJson(const AtlasDescription& description, const std::vector<AtlasPlace>& places,
                      const std::vector<std::string>& names);

// The keys of the hash layout for frames of these names, in frame order.
std::vector<std::string> AtlasHashKeys(const std::vector<std::string>& names);
