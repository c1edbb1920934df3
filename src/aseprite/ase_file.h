// A sprite file of the pixel editors' .aseprite format, as read: its header,
// layers, tags and frames with their cels.  Everything a reader needs to
// play it or to take its pixels back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

inline constexpr uint16_t kAseMagic = 0xA5E0;
inline constexpr uint16_t kAseFrameMagic = 0xF1FA;
inline constexpr size_t kAseHeaderSize = 128;
inline constexpr size_t kAseFrameHeaderSize = 16;
inline constexpr size_t kAseChunkHeaderSize = 6;

// Chunk types.
inline constexpr uint16_t kAseLayerChunk = 0x2004;
inline constexpr uint16_t kAseCelChunk = 0x2005;
inline constexpr uint16_t kAseColorProfileChunk = 0x2007;
inline constexpr uint16_t kAseTagsChunk = 0x2018;
inline constexpr uint16_t kAsePaletteChunk = 0x2019;

// Cel types.
inline constexpr uint16_t kAseRawCel = 0;
inline constexpr uint16_t kAseLinkedCel = 1;
inline constexpr uint16_t kAseCompressedCel = 2;
inline constexpr uint16_t kAseTilemapCel = 3;

struct AseLayer {
    uint16_t flags = 0;  // 1 visible, 2 editable ...
    uint16_t type = 0;   // 0 image, 1 group, 2 tilemap
    uint16_t childLevel = 0;
    uint16_t blendMode = 0;
    uint8_t opacity = 255;
    std::string name;  // UTF-8
};

struct AseCel {
    uint16_t layer = 0;
    int16_t x = 0;
    int16_t y = 0;
    uint8_t opacity = 255;
    uint16_t type = kAseCompressedCel;
    uint16_t linkedFrame = 0;  // a linked cel's frame
    uint16_t width = 0;
    uint16_t height = 0;
    std::vector<unsigned char> pixels;  // depth / 8 bytes a pixel, rows top first; empty for a linked cel
};

struct AseTag {
    uint16_t from = 0;
    uint16_t to = 0;
    uint8_t direction = 0;  // 0 forward, 1 reverse, 2 ping-pong, 3 ping-pong reverse
    uint16_t repeat = 0;    // 0: not given (endless in the editor)
    std::string name;       // UTF-8
};

struct AseFrame {
    uint16_t duration = 0;  // milliseconds
    std::vector<AseCel> cels;
};

struct AseFile {
    uint16_t width = 0;
    uint16_t height = 0;
    uint16_t depth = 32;  // bits a pixel: 32 RGBA, 16 grey and alpha, 8 indexed
    uint32_t flags = 0;
    uint16_t colourProfile = 0;  // 0 none, 1 sRGB, 2 ICC; the first frame's
    std::vector<AseLayer> layers;
    std::vector<AseTag> tags;
    std::vector<AseFrame> frames;
};
