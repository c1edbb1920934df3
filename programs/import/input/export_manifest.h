// What an export's manifest.json says that the import needs: which container
// the export was made from, and every frame it wrote with the hash of its
// pixels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ExportedFrame {
    uint32_t animation = 0;
    uint32_t number = 0;
    std::string name;  // the container's bytes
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
    bool atlas = false;          // %08x.atlas.png and %08x.atlas.json written
    bool aseprite = false;       // %08x.aseprite written
    std::vector<size_t> frames;  // indices into ExportManifest::frames, ascending number
};

struct ExportManifest {
    uint64_t containerSize = 0;
    uint64_t containerHash = 0;
    bool opaque = false;
    std::vector<uint32_t> sheetFiles;  // IDs of the sheets written under sheets/
    std::vector<ExportedFrame> frames;
    std::vector<ExportedAnimation> animations;
};

enum class ManifestStatus { kRead, kUnreadable, kUntied };

// Reads EXPORT_DIR/manifest.json.  kUnreadable when it cannot be read or is
// no manifest of an export; kUntied when it lacks the container's size and
// hash or a frame's hash (an export older than the import).
ManifestStatus ReadExportManifest(const std::string& path, ExportManifest* manifest, std::string* error);

// A name as the manifest writes it (every byte a Latin-1 character in UTF-8)
// back into bytes; false when it holds a character beyond Latin-1.
bool Latin1Bytes(const std::string& utf8, std::string* bytes);
