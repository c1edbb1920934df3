// manifest.json read back: the one reader of the fields that
// manifest_write.h writes, and of what each must be.  A reader asks for the
// parts it takes; the others are neither kept nor checked, so that the parse
// of a large export stays small.  Nothing of the text is trusted.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The parts of a manifest, to combine.  The animations with their numbers
// and their frames' numbers, names and sizes are always read.
enum ManifestPart : unsigned {
    // The program ("program" naming morvane-export), "container", "fps" and
    // each animation's "webp".
    kManifestPage = 1u << 0,
    // What ties the export to its container: "container_size",
    // "container_xxh3", "opaque", and each frame's "rgba_xxh3" and
    // "png_xxh3".
    kManifestTies = 1u << 1,
    // The sheets written under sheets/, and each animation's "atlas" and
    // "aseprite".
    kManifestFiles = 1u << 2,
    // Frame names back into the container's bytes (latin1.h); a name beyond
    // Latin-1 is then a fault.
    kManifestNameBytes = 1u << 3,
};

struct ExportedFrame {
    uint32_t animation = 0;
    uint32_t number = 0;
    std::string name;  // UTF-8 as written, or the container's bytes (kManifestNameBytes)
    uint32_t width = 0;
    uint32_t height = 0;
    uint64_t rgbaHash = 0;
    // The hash of the PNG file's bytes as the export wrote it, where the
    // manifest gives it: a file of these bytes holds these pixels.
    bool hasPngHash = false;
    uint64_t pngHash = 0;
};

struct ExportedAnimation {
    uint32_t number = 0;
    bool webp = false;           // %08x.webp written
    bool atlas = false;          // %08x.atlas.png and %08x.atlas.json written
    bool aseprite = false;       // %08x.aseprite written
    std::vector<size_t> frames;  // indices into ExportManifest::frames, in the manifest's order
};

struct ExportManifest {
    std::string container;  // UTF-8, as written
    int fps = 10;           // when the manifest gives none
    uint64_t containerSize = 0;
    uint64_t containerHash = 0;
    bool opaque = false;
    std::vector<uint32_t> sheetFiles;  // IDs of the sheets written under sheets/
    std::vector<ExportedFrame> frames;
    std::vector<ExportedAnimation> animations;
};

enum class ManifestStatus {
    kRead,
    kNotExport,  // not a JSON object (with kManifestPage: or one whose "program" is not the export)
    kMalformed,  // a field is missing or wrong: the fault says which
    kUntied,     // kManifestTies: it lacks the container's size or hash, or a frame's hash
};

// The first field that is wrong, in the manifest's order, for each reader
// to say in its own words.
struct ManifestFault {
    enum class Kind {
        kNotObject,       // the item itself (field "")
        kNotWholeNumber,  // from `min` to `max`
        kNotString,
        kNotList,
        kNotFileOrNull,  // neither a file name nor null
        kNotLatin1,      // a name beyond Latin-1 (kManifestNameBytes)
    };
    Kind kind = Kind::kNotObject;
    const char* field = "";
    uint64_t min = 0;
    uint64_t max = 0;
    int64_t animation = -1;  // its index in "animations", -1 for the manifest's own fields
    int64_t frame = -1;      // its index in the animation's "frames", -1 for the animation's own
};

// Reads the `parts` of the manifest's text.  kMalformed has *fault; a
// malformed field wins over a missing tie.
ManifestStatus ReadManifest(std::string_view text, unsigned parts, ExportManifest* manifest, ManifestFault* fault);
