/*
 * Feeds frames to libwebp's animation encoder: StartWebpAnimation sets up encoder and picture,
 * AddWebpFrame pads each frame to the canvas and hands it over with its start time, and
 * FinishWebpAnimation closes the last frame and copies out the file. The later calls use the
 * writer's state unchecked, so the start must have succeeded first. The state owns libwebp's
 * objects and frees them with the writer.
 */
#include "export/encode/webp_anim.h"

#include <webp/encode.h>
#include <webp/mux.h>

#include <algorithm>
#include <cstring>

#include "export/plan/anim_timing.h"

struct WebpAnimation {
    WebpAnimation() = default;
    WebpAnimation(const WebpAnimation&) = delete;
    WebpAnimation& operator=(const WebpAnimation&) = delete;
    // A start that fails midway leaves the picture or the encoder unmade, so each is released only
    // if it was made.
    ~WebpAnimation()
    {
        if (pictureMade) {
            WebPPictureFree(&picture);
        }
        if (encoder != nullptr) {
            WebPAnimEncoderDelete(encoder);
        }
    }

    WebPAnimEncoder* encoder = nullptr;
    WebPConfig config;
    WebPPicture picture;
    bool pictureMade = false;
};

// These are defined here because unique_ptr can delete a WebpAnimation only where the type is
// complete; the header merely declares it.
WebpWriter::WebpWriter() = default;
WebpWriter::~WebpWriter() = default;
WebpWriter::WebpWriter(WebpWriter&&) noexcept = default;
WebpWriter& WebpWriter::operator=(WebpWriter&&) noexcept = default;

namespace {

// Lossless at libwebp's fastest method: the files stay about as small as the
// usual settings give, in a fraction of the time.
constexpr int kMethod = 0;
// With lossless coding, libwebp reads the quality as effort spent on compression, not as loss.
constexpr float kEffort = 75.0F;

}  // namespace

bool StartWebpAnimation(uint32_t width, uint32_t height, int fps, WebpWriter* writer, std::string* error)
{
    *writer = WebpWriter{};
    if (width == 0 || height == 0 || width > kMaxWebpSide || height > kMaxWebpSide) {
        *error = "the canvas is larger than a WebP file can be";
        return false;
    }
    // Sides that pass the check above can still make 16383 x 16383, some 268 million pixels; the
    // limit is 67,108,864, which 8192 x 8192 just meets.
    if (uint64_t{width} * height > kMaxWebpCanvasPixels) {
        *error = "the canvas is too large to hold";
        return false;
    }
    writer->state = std::make_unique<WebpAnimation>();
    WebpAnimation* state = writer->state.get();
    WebPAnimEncoderOptions options;
    // These fill in defaults, so they must come before any field is set.
    if (!WebPAnimEncoderOptionsInit(&options) || !WebPConfigInit(&state->config) ||
        !WebPPictureInit(&state->picture)) {
        *error = "libwebp does not match its headers";
        return false;
    }
    options.anim_params.loop_count = 0;
    options.anim_params.bgcolor = 0x00000000;
    // libwebp's own key-frame spacing: with every frame a key frame, the
    // encoder would encode each frame twice, whole and as a rectangle, and
    // keep the smaller.
    options.allow_mixed = 0;
    options.minimize_size = 0;
    state->encoder = WebPAnimEncoderNew(static_cast<int>(width), static_cast<int>(height), &options);
    if (state->encoder == nullptr) {
        *error = "cannot start the WebP animation encoder";
        return false;
    }
    state->config.lossless = 1;
    // Keeps the colour values under fully transparent pixels, which libwebp may otherwise change.
    state->config.exact = 1;
    state->config.method = kMethod;
    state->config.quality = kEffort;
    // WebPPictureAlloc reads use_argb and the size to decide what to allocate, so all three are
    // set before it.
    state->picture.use_argb = 1;
    state->picture.width = static_cast<int>(width);
    state->picture.height = static_cast<int>(height);
    if (!WebPPictureAlloc(&state->picture)) {
        *error = "cannot hold the WebP canvas in memory";
        return false;
    }
    state->pictureMade = true;
    writer->width = width;
    writer->height = height;
    writer->frameMilliseconds = FrameMilliseconds(fps);
    writer->canvas.assign(size_t{4} * width * height, 0);
    return true;
}

bool AddWebpFrame(WebpWriter* writer, const unsigned char* rgba, uint32_t width, uint32_t height, std::string* error)
{
    WebpAnimation* state = writer->state.get();
    const size_t canvasStride = size_t{4} * writer->width;
    const size_t stride = size_t{4} * std::min(width, writer->width);
    // Without this, a frame smaller than the one before would show the old pixels around it.
    std::fill(writer->canvas.begin(), writer->canvas.end(), 0);
    for (uint32_t y = 0; y < std::min(height, writer->height); ++y) {
        // Rows are read at the frame's full width but copied only as far as the canvas reaches, so
        // a larger frame is cut at the right and bottom.
        std::memcpy(writer->canvas.data() + canvasStride * y, rgba + size_t{4} * width * y, stride);
    }
    if (!WebPPictureImportRGBA(&state->picture, writer->canvas.data(), static_cast<int>(canvasStride))) {
        *error = "cannot take the frame into the WebP encoder";
        return false;
    }
    const int timestamp = writer->frames * writer->frameMilliseconds;
    if (!WebPAnimEncoderAdd(state->encoder, &state->picture, timestamp, &state->config)) {
        *error = std::string("the WebP encoder failed: ") + WebPAnimEncoderGetError(state->encoder);
        return false;
    }
    ++writer->frames;
    return true;
}

bool FinishWebpAnimation(WebpWriter* writer, std::vector<unsigned char>* webp, std::string* error)
{
    WebpAnimation* state = writer->state.get();
    const int end = writer->frames * writer->frameMilliseconds;
    WebPData data;
    WebPDataInit(&data);
    // The null frame only states when the last one ends: three frames of 100 ms start at 0, 100
    // and 200 and end at 300.
    if (!WebPAnimEncoderAdd(state->encoder, nullptr, end, nullptr) ||
        !WebPAnimEncoderAssemble(state->encoder, &data)) {
        *error = std::string("the WebP encoder failed: ") + WebPAnimEncoderGetError(state->encoder);
        return false;
    }
    webp->assign(data.bytes, data.bytes + data.size);
    WebPDataClear(&data);
    return true;
}
