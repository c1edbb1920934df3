// manifest.json: what an export wrote, as UTF-8 JSON, the one writer of the
// fields that manifest_read.h reads back.  Names from the container are its
// bytes, each taken as a Latin-1 character, so that every byte survives.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/problem.h"

struct ManifestSheet {
    uint32_t id = 0;
    bool stored = false;  // under sheets/
    bool sized = false;   // width and height known
    uint32_t width = 0;
    uint32_t height = 0;
    bool refused = false;  // a frame needed it and it could not be decoded: its size is unknown
};

struct ManifestFrame {
    uint32_t number = 0;
    std::string name;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t sheet = 0;  // 0: none (null)
    int32_t pieces = 0;
    uint64_t rgbaHash = 0;  // ContentHash of its RGBA pixels as written
    uint64_t pngHash = 0;   // ContentHash of its PNG file's bytes
};

struct ManifestAnimation {
    uint32_t number = 0;
    bool webp = false;   // %08x.webp written
    bool gif = false;    // %08x.gif written
    bool atlas = false;  // %08x.atlas.png and %08x.atlas.json written
    uint32_t width = 0;  // the canvas: the largest frame's width and height
    uint32_t height = 0;
    std::vector<ManifestFrame> frames;  // ascending number
    bool aseprite = false;              // %08x.aseprite written
};

struct Manifest {
    std::string container;  // its file name, as given
    std::string program;
    int fps = 10;  // the animations' rate
    // What ties the export to its container: the container's size and
    // ContentHash, and whether the frames were composited over black.
    uint64_t containerSize = 0;
    uint64_t containerHash = 0;
    bool opaque = false;
    std::vector<ManifestSheet> sheets;          // ascending ID
    std::vector<ManifestAnimation> animations;  // ascending number
    std::vector<Problem> problems;
    bool godot = false;   // sprite_frames.tres written
    bool godot3 = false;  // sprite_frames_godot3.tres written
};

std::string ManifestJson(const Manifest& manifest);

