// manifest.json: what an export wrote, as UTF-8 JSON.  Names from the
// container are its bytes, each taken as a Latin-1 character, so that every
// byte survives.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "export/problems.h"

struct ManifestSheet {
    uint32_t id = 0;
    bool stored = false;  // under sheets/
    bool sized = false;   // width and height known
    uint32_t width = 0;
    uint32_t height = 0;
};

struct ManifestFrame {
    uint32_t number = 0;
    std::string name;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t sheet = 0;  // 0: none (null)
    int32_t pieces = 0;
};

struct ManifestAnimation {
    uint32_t number = 0;
    bool webp = false;
    uint32_t width = 0;  // the canvas: the largest frame's width and height
    uint32_t height = 0;
    std::vector<ManifestFrame> frames;  // ascending number
};

struct Manifest {
    std::string container;  // its file name, as given
    std::string program;
    int fps = 10;  // the animations' rate
    std::vector<ManifestSheet> sheets;          // ascending ID
    std::vector<ManifestAnimation> animations;  // ascending number
    std::vector<Problem> problems;
};

std::string ManifestJson(const Manifest& manifest);

// A name in UTF-8 as the manifest gives it: each byte of a name from the
// container a Latin-1 character; a name the user gave (the container's file
// name) kept as it is when it is UTF-8 already.
std::string ContainerNameUtf8(const std::string& bytes);
std::string GivenNameUtf8(const std::string& text);
