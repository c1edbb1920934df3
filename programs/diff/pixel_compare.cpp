/*
 * Compares two equally sized RGBA buffers and describes the difference as a count and a half-open
 * box, or as a picture. ComparePixels walks the rows and passes only the unequal ones to TakeRow,
 * which grows one PixelDiff across the whole picture. The text and JSON forms derive width and
 * height from that box.
 */
#include "diff/pixel_compare.h"

#include <algorithm>
#include <cstring>

namespace {

uint32_t PixelAt(const unsigned char* row, int64_t x)
{
    uint32_t pixel = 0;
    // Copied rather than cast, as row need not be aligned for uint32_t; the value serves only for
    // equality, so byte order is irrelevant.
    std::memcpy(&pixel, row + x * 4, 4);
    return pixel;
}

void TakeRow(const unsigned char* a, const unsigned char* b, int64_t width, int64_t row, PixelDiff* diff)
{
    for (int64_t x = 0; x < width; ++x) {
        if (PixelAt(a, x) == PixelAt(b, x)) {
            continue;
        }
        // The first difference sets the box. Changes at (3,2) and (5,4) give left 3, top 2, right
        // 6, bottom 5: 2 pixels in 3x3 at 3,2.
        if (diff->count == 0) {
            *diff = PixelDiff{0, x, row, x + 1, row + 1};
        }
        ++diff->count;
        diff->left = std::min(diff->left, x);
        diff->right = std::max(diff->right, x + 1);
        // Rows arrive from top to bottom, so the latest is the lowest and top stays as first set.
        diff->bottom = row + 1;
    }
}

}  // namespace

PixelDiff ComparePixels(const unsigned char* before, const unsigned char* after, int64_t width, int64_t height)
{
    PixelDiff diff;
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    for (int64_t y = 0; y < height; ++y) {
        const unsigned char* a = before + static_cast<size_t>(y) * rowBytes;
        const unsigned char* b = after + static_cast<size_t>(y) * rowBytes;
        if (std::memcmp(a, b, rowBytes) != 0) {
            TakeRow(a, b, width, y, &diff);
        }
    }
    return diff;
}

std::string PixelDiffText(const PixelDiff& diff)
{
    return std::to_string(diff.count) + " pixels changed in " + std::to_string(diff.right - diff.left) + "x" +
           std::to_string(diff.bottom - diff.top) + " at " + std::to_string(diff.left) + "," +
           std::to_string(diff.top);
}

void AddPixelDiffData(const PixelDiff& diff, OrderedJson* data)
{
    (*data)["changed_pixels"] = diff.count;
    (*data)["box"] = OrderedJson{{"x", diff.left},
                                 {"y", diff.top},
                                 {"width", diff.right - diff.left},
                                 {"height", diff.bottom - diff.top}};
}

std::vector<unsigned char> MarkChanges(const std::vector<unsigned char>& before,
                                       const std::vector<unsigned char>& after)
{
    std::vector<unsigned char> mark(after);
    for (size_t i = 0; i + 4 <= mark.size() && i + 4 <= before.size(); i += 4) {
        if (std::memcmp(&before[i], &after[i], 4) != 0) {
            const unsigned char magenta[4] = {255, 0, 255, 255};
            std::memcpy(&mark[i], magenta, 4);
        } else {
            // Integer division: alpha 255 becomes 63.
            mark[i + 3] = static_cast<unsigned char>(mark[i + 3] / 4);
        }
    }
    return mark;
}
