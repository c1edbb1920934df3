#include "import/input/aseprite_frames.h"

#include <algorithm>
#include <cstring>

#include "aseprite/ase_pixels.h"
#include "aseprite/ase_reader.h"
#include "codec/pixel_limits.h"

namespace {

constexpr const char* kNoLongerFits = "the .aseprite file no longer fits the animation: ";

std::string Size(uint32_t width, uint32_t height)
{
    return std::to_string(width) + "x" + std::to_string(height);
}

// Why the sprite no longer fits an animation of `count` frames on a canvas
// of width x height; empty when it fits.
std::string Misfit(const AseFile& file, size_t count, uint32_t width, uint32_t height)
{
    if (file.width != width || file.height != height) {
        return "its canvas is " + Size(file.width, file.height) + ", the animation's " + Size(width, height);
    }
    if (file.frames.size() != count) {
        return "it has " + std::to_string(file.frames.size()) + " frames, the animation " + std::to_string(count);
    }
    if (file.layers.size() != 1 || file.layers.front().type != 0) {
        return "it has " + std::to_string(file.layers.size()) + " layers, the export wrote one image layer";
    }
    return {};
}

}  // namespace

bool AsepriteFrames(const std::vector<unsigned char>& bytes, const ExportManifest& manifest,
                    const ExportedAnimation& animation, std::vector<CutFrame>* frames, std::string* error)
{
    uint32_t width = 0;
    uint32_t height = 0;
    for (size_t index : animation.frames) {
        width = std::max(width, manifest.frames[index].width);
        height = std::max(height, manifest.frames[index].height);
    }
    // A sprite that fits holds at most a canvas of pixels a frame; one that
    // does not may hold as many as any picture the import takes, so that
    // what no longer fits can be said.
    const int64_t maxPixels =
        std::max<int64_t>(kMaxImagePixels, int64_t{width} * height * static_cast<int64_t>(animation.frames.size()));
    AseFile file;
    std::string reason;
    if (!ReadAseFile(bytes.data(), bytes.size(), maxPixels, &file, &reason)) {
        *error = kNoLongerFits + ("it cannot be read: " + reason);
        return false;
    }
    reason = Misfit(file, animation.frames.size(), width, height);
    if (!reason.empty()) {
        *error = kNoLongerFits + reason;
        return false;
    }
    std::vector<unsigned char> layer;
    for (size_t k = 0; k < animation.frames.size(); ++k) {
        const char* why = nullptr;
        if (!LayerPixels(file, k, 0, width, height, &layer, &why)) {
            *error = kNoLongerFits + std::string(why);
            return false;
        }
        const ExportedFrame& frame = manifest.frames[animation.frames[k]];
        CutFrame cut;
        cut.frame = animation.frames[k];
        cut.rgba.resize(size_t{4} * frame.width * frame.height);
        for (uint32_t y = 0; y < frame.height; ++y) {
            std::memcpy(cut.rgba.data() + size_t{4} * y * frame.width, layer.data() + size_t{4} * y * width,
                        size_t{4} * frame.width);
        }
        frames->push_back(std::move(cut));
    }
    return true;
}
