#include "export/encode/gif_anim.h"

#include <gif_lib.h>

#include <algorithm>
#include <memory>
#include <utility>

#include "export/plan/anim_timing.h"

namespace {

// giflib's objects, released with its own functions.
struct GifFileClose {
    void operator()(GifFileType* file) const
    {
        int ignored = 0;
        EGifCloseFile(file, &ignored);
    }
};
struct ColourMapRelease {
    void operator()(ColorMapObject* map) const { GifFreeMapObject(map); }
};
using GifOutput = std::unique_ptr<GifFileType, GifFileClose>;
using ColourMap = std::unique_ptr<ColorMapObject, ColourMapRelease>;

int AppendToBytes(GifFileType* file, const GifByteType* bytes, int size)
{
    auto* out = static_cast<std::vector<unsigned char>*>(file->UserData);
    out->insert(out->end(), bytes, bytes + size);
    return size;
}

std::string GifError(const char* what, int code)
{
    const char* reason = GifErrorString(code);
    return std::string(what) + (reason != nullptr ? std::string(": ") + reason : std::string());
}

// The NETSCAPE2.0 application extension: loop endlessly.
bool PutEndlessLoop(GifFileType* file)
{
    static const unsigned char kApplication[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
    static const unsigned char kLoopForever[] = {1, 0, 0};
    return EGifPutExtensionLeader(file, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
           EGifPutExtensionBlock(file, sizeof kApplication, kApplication) == GIF_OK &&
           EGifPutExtensionBlock(file, sizeof kLoopForever, kLoopForever) == GIF_OK &&
           EGifPutExtensionTrailer(file) == GIF_OK;
}

struct GifRect {
    uint32_t left = 0;
    uint32_t top = 0;
    uint32_t width = 0;
    uint32_t height = 0;
};

// Where a frame is drawn.  An opaque GIF's frames cover the canvas, black
// beyond the frame.  Otherwise a frame is drawn only where it has opaque
// pixels, within the canvas: disposed of to the background, the rest of the
// canvas is transparent anyway, and the frame costs the encoder fewer pixels.
// A frame without an opaque pixel is one transparent pixel.
GifRect FrameRect(const PngPicture& frame, const GifWriter& writer)
{
    if (writer.opaque) {
        return GifRect{0, 0, writer.width, writer.height};
    }
    const uint32_t width = std::min(frame.width, writer.width);
    const uint32_t height = std::min(frame.height, writer.height);
    uint32_t left = width;
    uint32_t right = 0;
    uint32_t top = height;
    uint32_t bottom = 0;
    for (uint32_t y = 0; y < height; ++y) {
        const unsigned char* row = frame.rgba.data() + size_t{4} * frame.width * y;
        uint32_t first = 0;
        while (first < width && row[4 * first + 3] < 128) {
            ++first;
        }
        if (first == width) {
            continue;
        }
        uint32_t last = width;
        while (row[4 * (last - 1) + 3] < 128) {
            --last;
        }
        left = std::min(left, first);
        right = std::max(right, last);
        top = std::min(top, y);
        bottom = y + 1;
    }
    if (right <= left) {
        return GifRect{0, 0, 1, 1};
    }
    return GifRect{left, top, right - left, bottom - top};
}

}  // namespace

bool StartGifAnimation(uint32_t width, uint32_t height, int fps, bool opaque, GifWriter* writer, std::string* error)
{
    *writer = GifWriter{};
    if (width == 0 || height == 0 || width > kMaxGifSide || height > kMaxGifSide) {
        *error = "the canvas is larger than a GIF file can be";
        return false;
    }
    if (uint64_t{width} * height > kMaxGifHeldPixels) {
        *error = "the canvas is too large to hold";
        return false;
    }
    writer->width = width;
    writer->height = height;
    writer->opaque = opaque;
    writer->delay = GifDelay(fps);
    return true;
}

bool AddGifFrame(GifWriter* writer, PngPicture frame, std::string* error)
{
    // A frame larger than the canvas (none is: the canvas is the largest
    // frame's size) is cut to it.
    const uint64_t pixels = uint64_t{frame.width} * frame.height;
    writer->heldPixels += pixels;
    if (writer->heldPixels > kMaxGifHeldPixels) {
        *error = "the frames are too large to hold together";
        return false;
    }
    CountOpaqueColours(&writer->counts, frame.rgba.data(), static_cast<size_t>(pixels));
    const uint64_t covered = uint64_t{std::min(frame.width, writer->width)} * std::min(frame.height, writer->height);
    if (writer->opaque && covered < uint64_t{writer->width} * writer->height) {
        CountColour(&writer->counts, 0, 0, 0, uint64_t{writer->width} * writer->height - covered);
    }
    writer->frames.push_back(std::move(frame));
    return true;
}

namespace {

// The GIF's colour map of the shared palette (its size a power of two, the
// transparent index after the colours where there is one) and the index of
// the pixels beyond a frame smaller than the canvas: transparent, or black.
bool MakeColourMap(const GifWriter& writer, const SharedPalette& palette, ColourMap* map, int* transparentIndex,
                   unsigned char* beyond, std::string* error)
{
    const int colours = static_cast<int>(palette.rgb.size() / 3);
    *transparentIndex = writer.opaque ? NO_TRANSPARENT_COLOR : colours;
    int mapSize = 2;
    while (mapSize < colours + (writer.opaque ? 0 : 1)) {
        mapSize *= 2;
    }
    map->reset(GifMakeMapObject(mapSize, nullptr));
    if (*map == nullptr) {
        *error = "cannot hold the GIF palette";
        return false;
    }
    std::fill((*map)->Colors, (*map)->Colors + mapSize, GifColorType{0, 0, 0});
    for (int i = 0; i < colours; ++i) {
        (*map)->Colors[i] = GifColorType{palette.rgb[3 * i], palette.rgb[3 * i + 1], palette.rgb[3 * i + 2]};
    }
    *beyond = static_cast<unsigned char>(*transparentIndex);
    if (writer.opaque) {
        static const unsigned char kBlack[4] = {0, 0, 0, 255};
        MapOntoPalette(palette, kBlack, 1, NO_TRANSPARENT_COLOR, beyond);
    }
    return true;
}

// Writes every frame of the writer, mapped onto the palette, each after its
// graphics control block; the frames' pixels go as they are written.
bool PutFrames(GifWriter* writer, GifFileType* file, const SharedPalette& palette, int transparentIndex,
               unsigned char beyond, std::string* error)
{
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSE_BACKGROUND;
    control.UserInputFlag = false;
    control.DelayTime = writer->delay;
    control.TransparentColor = transparentIndex;
    GifByteType controlBytes[4];
    const size_t controlSize = EGifGCBToExtension(&control, controlBytes);

    std::vector<unsigned char> indices;
    for (PngPicture& frame : writer->frames) {
        const GifRect rect = FrameRect(frame, *writer);
        indices.assign(size_t{rect.width} * rect.height, beyond);
        const uint32_t right = std::min({frame.width, writer->width, rect.left + rect.width});
        const uint32_t bottom = std::min({frame.height, writer->height, rect.top + rect.height});
        for (uint32_t y = rect.top; y < bottom && rect.left < right; ++y) {
            MapOntoPalette(palette, frame.rgba.data() + 4 * (size_t{frame.width} * y + rect.left), right - rect.left,
                           transparentIndex, indices.data() + size_t{rect.width} * (y - rect.top));
        }
        frame = PngPicture{};
        if (EGifPutExtension(file, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(controlSize), controlBytes) != GIF_OK ||
            EGifPutImageDesc(file, static_cast<int>(rect.left), static_cast<int>(rect.top),
                             static_cast<int>(rect.width), static_cast<int>(rect.height), false, nullptr) != GIF_OK ||
            EGifPutLine(file, indices.data(), static_cast<int>(indices.size())) != GIF_OK) {
            *error = GifError("the GIF encoder failed", file->Error);
            return false;
        }
    }
    writer->frames.clear();
    return true;
}

}  // namespace

bool FinishGifAnimation(GifWriter* writer, std::vector<unsigned char>* gif, std::string* error)
{
    SharedPalette palette;
    ColourMap map;
    int transparentIndex = NO_TRANSPARENT_COLOR;
    unsigned char beyond = 0;
    if (!MakeSharedPalette(std::move(writer->counts), &palette, error) ||
        !MakeColourMap(*writer, palette, &map, &transparentIndex, &beyond, error)) {
        return false;
    }
    gif->clear();
    int code = 0;
    GifOutput out(EGifOpen(gif, AppendToBytes, &code));
    if (out == nullptr) {
        *error = GifError("cannot start the GIF encoder", code);
        return false;
    }
    GifFileType* file = out.get();
    EGifSetGifVersion(file, true);
    const int background = writer->opaque ? 0 : transparentIndex;
    if (EGifPutScreenDesc(file, static_cast<int>(writer->width), static_cast<int>(writer->height), 8, background,
                          map.get()) != GIF_OK ||
        !PutEndlessLoop(file)) {
        *error = GifError("the GIF encoder failed", file->Error);
        return false;
    }
    if (!PutFrames(writer, file, palette, transparentIndex, beyond, error)) {
        return false;
    }
    // Closing writes the file's end, and frees it whether or not it can.
    if (EGifCloseFile(out.release(), &code) != GIF_OK) {
        *error = GifError("the GIF encoder failed", code);
        return false;
    }
    return true;
}
