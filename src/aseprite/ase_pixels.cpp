/*
 * Copies the visible part of a layer's cel, row by row, onto a transparent picture, after ShownCel
 * has followed any link.
 */
#include "aseprite/ase_pixels.h"

#include <algorithm>
#include <cstring>

#include "aseprite/ase_reader.h"

bool LayerPixels(const AseFile& file, size_t frame, uint16_t layer, uint32_t width, uint32_t height,
                 std::vector<unsigned char>* rgba, const char** error)
{
    if (file.depth != 32) {
        *error = "the sprite is not RGBA";
        return false;
    }
    rgba->assign(size_t{4} * width * height, 0);
    const AseCel* cel = ShownCel(file, frame, layer);
    // A tilemap cel has a size but no pixels, and this test leaves it transparent.
    if (cel == nullptr || cel->pixels.size() != size_t{4} * cel->width * cel->height) {
        return true;
    }
    // The rows and columns of the cel that fall inside the picture.
    const int64_t left = std::max<int64_t>(0, cel->x);
    const int64_t top = std::max<int64_t>(0, cel->y);
    // With x = -3 and a cel 10 wide on a picture 5 wide, left is 0 and right is 5; each row's copy
    // starts 3 pixels into the cel.
    const int64_t right = std::min<int64_t>(width, int64_t{cel->x} + cel->width);
    const int64_t bottom = std::min<int64_t>(height, int64_t{cel->y} + cel->height);
    // A negative width would turn into a huge size_t in the memcpy; an empty range of rows just
    // skips the loop.
    if (right <= left) {
        return true;
    }
    for (int64_t y = top; y < bottom; ++y) {
        const unsigned char* from =
            cel->pixels.data() + 4 * (static_cast<size_t>(y - cel->y) * cel->width + static_cast<size_t>(left - cel->x));
        unsigned char* to = rgba->data() + 4 * (static_cast<size_t>(y) * width + static_cast<size_t>(left));
        std::memcpy(to, from, static_cast<size_t>(right - left) * 4);
    }
    return true;
}
