// One animation as an .aseprite file, the working format of pixel editors:
// 32-bit RGBA on a canvas of the largest frame's size, one layer named after
// the animation, one compressed image cel per frame at the top left, every
// frame shown for the same time, and one tag spanning every frame, playing
// forward.  Each cel is compressed as its frame comes, so that no frame's
// pixels are kept.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Largest canvas side, frame count and duration the format's fields hold.
inline constexpr uint32_t kMaxAsepriteValue = 65535;

struct AsepriteWriter {
    uint32_t width = 0;
    uint32_t height = 0;
    uint16_t milliseconds = 100;
    std::string name;  // UTF-8
    std::vector<std::vector<unsigned char>> frames;  // each frame's header and chunks
    std::vector<uint16_t> chunks;                    // how many chunks each frame holds
    std::vector<unsigned char> scratch;              // the stream being made
};

// `name` names the layer and the tag (UTF-8).  False with the reason in
// *error when the canvas is larger than the format holds.
bool StartAseprite(uint32_t width, uint32_t height, int milliseconds, const std::string& name,
                   AsepriteWriter* writer, std::string* error);

// Adds a frame of width x height RGBA pixels (at most the canvas's size) as
// the cel of the next frame.
bool AddAsepriteFrame(AsepriteWriter* writer, const unsigned char* rgba, uint32_t width, uint32_t height,
                      std::string* error);

// The whole file.
bool FinishAseprite(AsepriteWriter* writer, std::vector<unsigned char>* file, std::string* error);
