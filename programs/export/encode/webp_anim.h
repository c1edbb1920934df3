// One animation as an animated lossless WebP with alpha, through libwebp's
// animation encoder; an endless loop.  Each frame shown is exactly that frame:
// the encoder stores the rectangle in which it differs from the canvas shown
// before, blends it over that canvas only where blending gives the frame's
// own pixels, and otherwise disposes of the frame before or stores the frame
// whole, unblended.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Largest canvas side a WebP file can state.
inline constexpr uint32_t kMaxWebpSide = 16383;
// Largest canvas taken, in pixels: a few frame records must not make the
// export hold gigabytes per animation.
inline constexpr uint64_t kMaxWebpCanvasPixels = uint64_t{1} << 26;

struct WebpAnimation;  // libwebp's encoder, its settings and its picture

struct WebpWriter {
    WebpWriter();
    ~WebpWriter();
    WebpWriter(WebpWriter&&) noexcept;
    WebpWriter& operator=(WebpWriter&&) noexcept;

    std::unique_ptr<WebpAnimation> state;
    uint32_t width = 0;
    uint32_t height = 0;
    int frameMilliseconds = 100;
    int frames = 0;
    std::vector<unsigned char> canvas;  // the frame being added, padded to the canvas
};

// False with the reason in *error when the encoder cannot be had.
bool StartWebpAnimation(uint32_t width, uint32_t height, int fps, WebpWriter* writer, std::string* error);

// Adds a frame of width x height RGBA pixels (at most the canvas's size) at
// the top left of a transparent canvas.
bool AddWebpFrame(WebpWriter* writer, const unsigned char* rgba, uint32_t width, uint32_t height,
                  std::string* error);

// The whole file.
bool FinishWebpAnimation(WebpWriter* writer, std::vector<unsigned char>* webp, std::string* error);
