#include "export/encode/atlas_pack.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace {

// stb's packer sorts its rectangles with qsort, whose order of equal
// rectangles differs between C libraries; a stable sort makes the atlas the
// same on every platform.
void StableSortRects(void* rects, size_t count, size_t size, int (*compare)(const void*, const void*));

}  // namespace

#define STBRP_SORT StableSortRects
#define STB_RECT_PACK_IMPLEMENTATION
#include <stb/stb_rect_pack.h>

namespace {

void StableSortRects(void* rects, size_t count, size_t /*size*/, int (*compare)(const void*, const void*))
{
    stbrp_rect* first = static_cast<stbrp_rect*>(rects);
    std::stable_sort(first, first + count,
                     [compare](const stbrp_rect& a, const stbrp_rect& b) { return compare(&a, &b) < 0; });
}

constexpr uint64_t kMaxAtlasPixels = uint64_t{kMaxAtlasSide} * kMaxAtlasSide;

bool IsEmpty(const unsigned char* pixel)
{
    return (pixel[0] | pixel[1] | pixel[2] | pixel[3]) == 0;
}

bool RowIsEmpty(const unsigned char* rgba, uint32_t width, uint32_t y)
{
    const unsigned char* row = rgba + size_t{4} * width * y;
    for (uint32_t x = 0; x < width; ++x) {
        if (!IsEmpty(row + 4 * x)) {
            return false;
        }
    }
    return true;
}

bool ColumnIsEmpty(const unsigned char* rgba, uint32_t width, uint32_t x, uint32_t top, uint32_t bottom)
{
    for (uint32_t y = top; y < bottom; ++y) {
        if (!IsEmpty(rgba + 4 * (size_t{width} * y + x))) {
            return false;
        }
    }
    return true;
}

// Packs every rectangle into a picture `width` wide and at most `height`
// high; the size used in *usedWidth and *usedHeight.
bool PackInto(std::vector<stbrp_rect>* rects, int width, int height, uint32_t* usedWidth, uint32_t* usedHeight)
{
    std::vector<stbrp_node> nodes(static_cast<size_t>(width));
    stbrp_context context;
    stbrp_init_target(&context, width, height, nodes.data(), width);
    // Each rectangle where it leaves the least room unused below it.
    stbrp_setup_heuristic(&context, STBRP_HEURISTIC_Skyline_BF_sortHeight);
    if (stbrp_pack_rects(&context, rects->data(), static_cast<int>(rects->size())) == 0) {
        return false;
    }
    *usedWidth = 0;
    *usedHeight = 0;
    for (const stbrp_rect& rect : *rects) {
        *usedWidth = std::max(*usedWidth, static_cast<uint32_t>(rect.x + rect.w));
        *usedHeight = std::max(*usedHeight, static_cast<uint32_t>(rect.y + rect.h));
    }
    return true;
}

}  // namespace

void AddAtlasFrame(AtlasBuilder* builder, const unsigned char* rgba, uint32_t width, uint32_t height)
{
    AtlasPlace place;
    place.sourceWidth = width;
    place.sourceHeight = height;
    uint32_t top = 0;
    uint32_t bottom = height;
    while (top < bottom && RowIsEmpty(rgba, width, top)) {
        ++top;
    }
    while (bottom > top && RowIsEmpty(rgba, width, bottom - 1)) {
        --bottom;
    }
    uint32_t left = 0;
    uint32_t right = width;
    if (top == bottom) {
        top = 0;
        bottom = std::min<uint32_t>(1, height);
        right = std::min<uint32_t>(1, width);
    } else {
        while (left < right && ColumnIsEmpty(rgba, width, left, top, bottom)) {
            ++left;
        }
        while (right > left && ColumnIsEmpty(rgba, width, right - 1, top, bottom)) {
            --right;
        }
    }
    place.trimX = left;
    place.trimY = top;
    place.width = right - left;
    place.height = bottom - top;
    builder->area += uint64_t{place.width} * place.height;
    std::vector<unsigned char> kept;
    if (builder->area <= kMaxAtlasPixels) {
        kept.resize(size_t{4} * place.width * place.height);
        for (uint32_t y = 0; y < place.height; ++y) {
            std::memcpy(kept.data() + size_t{4} * place.width * y, rgba + 4 * (size_t{width} * (top + y) + left),
                        size_t{4} * place.width);
        }
    } else {
        for (std::vector<unsigned char>& pixels : builder->kept) {
            pixels = {};
        }
    }
    builder->places.push_back(place);
    builder->kept.push_back(std::move(kept));
}

namespace {

std::string DoesNotFit()
{
    return "the trimmed frames do not fit into one picture of " + std::to_string(kMaxAtlasSide) + " x " +
           std::to_string(kMaxAtlasSide) + " pixels";
}

// Packs the rectangles at the width that gives the smallest picture, leaving
// them where that width puts them; false when none within `limit` pixels.
// Widths from two thirds of a square's side to twice it, a sixteenth of it
// apart: the packer's shelves leave less room empty at some widths than at
// others, and the smallest picture is kept, since empty room costs the PNG
// encoder as much as any other.  Wider pictures, up to the largest, when the
// rectangles fit below none of those.
bool PackSmallest(std::vector<stbrp_rect>* rects, uint64_t area, uint32_t widest, uint64_t limit,
                  uint32_t* usedWidth, uint32_t* usedHeight, std::string* error)
{
    const auto side = static_cast<uint32_t>(std::ceil(std::sqrt(static_cast<double>(area))));
    const uint32_t step = std::max<uint32_t>(1, side / 16);
    const uint32_t widestTried = std::min(kMaxAtlasSide, std::max(widest, 2 * side));
    const int height = static_cast<int>(kMaxAtlasSide);
    uint32_t width = 0;
    uint64_t smallest = limit + 1;
    for (uint32_t tried = std::min(widestTried, std::max(widest, side * 2 / 3)); tried <= widestTried;
         tried += step) {
        if (PackInto(rects, static_cast<int>(tried), height, usedWidth, usedHeight) &&
            uint64_t{*usedWidth} * *usedHeight < smallest) {
            smallest = uint64_t{*usedWidth} * *usedHeight;
            width = tried;
        }
    }
    if (width != 0) {
        // The rectangles are where the last width tried put them.
        PackInto(rects, static_cast<int>(width), height, usedWidth, usedHeight);
        return true;
    }
    for (width = widestTried;; width = std::min(kMaxAtlasSide, width + width / 2)) {
        if (PackInto(rects, static_cast<int>(width), height, usedWidth, usedHeight) &&
            uint64_t{*usedWidth} * *usedHeight <= limit) {
            return true;
        }
        if (width == kMaxAtlasSide) {
            *error = DoesNotFit();
            return false;
        }
    }
}

}  // namespace

bool PackAtlas(AtlasBuilder* builder, int64_t maxPixels, Atlas* atlas, std::string* error)
{
    *atlas = Atlas{};
    const uint64_t limit = std::min<uint64_t>(kMaxAtlasPixels, maxPixels < 0 ? 0 : static_cast<uint64_t>(maxPixels));
    uint32_t widest = 0;
    uint32_t tallest = 0;
    for (const AtlasPlace& place : builder->places) {
        widest = std::max(widest, place.width);
        tallest = std::max(tallest, place.height);
    }
    if (widest > kMaxAtlasSide || tallest > kMaxAtlasSide || builder->area > kMaxAtlasPixels) {
        *error = DoesNotFit();
        return false;
    }
    if (builder->area > limit) {
        *error = "the atlas is too large to hold";
        return false;
    }
    std::vector<stbrp_rect> rects(builder->places.size());
    for (size_t i = 0; i < rects.size(); ++i) {
        rects[i].id = static_cast<int>(i);
        rects[i].w = static_cast<stbrp_coord>(builder->places[i].width);
        rects[i].h = static_cast<stbrp_coord>(builder->places[i].height);
    }
    uint32_t usedWidth = 0;
    uint32_t usedHeight = 0;
    if (!PackSmallest(&rects, builder->area, widest, limit, &usedWidth, &usedHeight, error)) {
        return false;
    }
    atlas->width = usedWidth;
    atlas->height = usedHeight;
    atlas->rgba.assign(size_t{4} * usedWidth * usedHeight, 0);
    for (size_t i = 0; i < rects.size(); ++i) {
        AtlasPlace& place = builder->places[i];
        place.x = static_cast<uint32_t>(rects[i].x);
        place.y = static_cast<uint32_t>(rects[i].y);
        const std::vector<unsigned char>& kept = builder->kept[i];
        for (uint32_t y = 0; y < place.height; ++y) {
            std::memcpy(atlas->rgba.data() + 4 * (size_t{usedWidth} * (place.y + y) + place.x),
                        kept.data() + size_t{4} * place.width * y, size_t{4} * place.width);
        }
    }
    builder->kept.clear();
    return true;
}
