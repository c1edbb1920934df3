/*
 * Draws into a row-major array of RGBA pixels. Every shape ends in BlendPixel, which clips to the
 * canvas and composites source over, so the shape code may run past the edges without checks of
 * its own. Ellipses and lines walk a bounding box and give BlendPixel a coverage per pixel, while
 * gradients and digits are built from FillRect calls at full coverage. Later calls land on top of
 * earlier ones, so the order of calls decides what shows.
 */
#include "canvas.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

// Rows of the 5x7 digits, the leftmost font pixel in bit 4.
constexpr uint8_t kDigits[10][7] = {
    {0x0e, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0e},  // 0
    {0x04, 0x0c, 0x04, 0x04, 0x04, 0x04, 0x0e},  // 1
    {0x0e, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1f},  // 2
    {0x1f, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0e},  // 3
    {0x02, 0x06, 0x0a, 0x12, 0x1f, 0x02, 0x02},  // 4
    {0x1f, 0x10, 0x1e, 0x01, 0x01, 0x11, 0x0e},  // 5
    {0x06, 0x08, 0x10, 0x1e, 0x11, 0x11, 0x0e},  // 6
    {0x1f, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08},  // 7
    {0x0e, 0x11, 0x11, 0x0e, 0x11, 0x11, 0x0e},  // 8
    {0x0e, 0x11, 0x11, 0x0f, 0x01, 0x02, 0x0c},  // 9
};

// Weight 0 keeps `under` and 1 gives `over`; anything outside 0..1 could leave the byte range. The
// difference is taken in int, so it may be negative: Mix(200, 100, 0.25) is 200 - 25 = 175.
uint8_t Mix(uint8_t under, uint8_t over, double weight)
{
    return static_cast<uint8_t>(std::lround(under + (over - under) * weight));
}

}  // namespace

Canvas MakeCanvas(int width, int height, Rgba fill)
{
    Canvas canvas;
    canvas.width = width;
    canvas.height = height;
    // Both sides are widened before the product, so it is not computed in int; neither may be
    // negative.
    canvas.pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), fill);
    return canvas;
}

void BlendPixel(Canvas* canvas, int x, int y, Rgba colour, double coverage)
{
    if (x < 0 || y < 0 || x >= canvas->width || y >= canvas->height || coverage <= 0.0) {
        return;
    }
    Rgba& pixel = canvas->pixels[static_cast<size_t>(y) * static_cast<size_t>(canvas->width) + static_cast<size_t>(x)];
    // Half coverage of an opaque colour on an empty pixel gives over 0.5, alpha 0.5 and weight 1:
    // the pixel takes the colour whole with alpha 128, and the colour hidden in the empty pixel
    // does not tint it.
    const double over = std::min(coverage, 1.0) * colour.a / 255.0;
    const double under = pixel.a / 255.0;
    const double alpha = over + under * (1.0 - over);
    // Nothing on either side; going on would divide by zero.
    if (alpha <= 0.0) {
        return;
    }
    // Colours are blended by their share of the combined alpha.
    const double weight = over / alpha;
    pixel.r = Mix(pixel.r, colour.r, weight);
    pixel.g = Mix(pixel.g, colour.g, weight);
    pixel.b = Mix(pixel.b, colour.b, weight);
    pixel.a = static_cast<uint8_t>(std::lround(alpha * 255.0));
}

void FillRect(Canvas* canvas, int x, int y, int width, int height, Rgba colour)
{
    for (int row = y; row < y + height; ++row) {
        for (int column = x; column < x + width; ++column) {
            BlendPixel(canvas, column, row, colour);
        }
    }
}

void VerticalGradient(Canvas* canvas, int x, int top, int width, int bottom, Rgba from, Rgba to)
{
    for (int row = top; row < bottom; ++row) {
        // Dividing by one less than the row count makes the last row exactly `to`: five rows get
        // 0, 0.25, 0.5, 0.75 and 1. A single row takes `from`.
        const double t = bottom - top > 1 ? static_cast<double>(row - top) / (bottom - top - 1) : 0.0;
        const Rgba colour{Mix(from.r, to.r, t), Mix(from.g, to.g, t), Mix(from.b, to.b, t), Mix(from.a, to.a, t)};
        FillRect(canvas, x, row, width, 1, colour);
    }
}

void FillEllipse(Canvas* canvas, double cx, double cy, double rx, double ry, Rgba colour)
{
    // The box is rounded outward so that partly covered rim pixels are visited. Neither radius may
    // be zero, as the samples are divided by them.
    const int left = static_cast<int>(std::floor(cx - rx));
    const int right = static_cast<int>(std::ceil(cx + rx));
    const int top = static_cast<int>(std::floor(cy - ry));
    const int bottom = static_cast<int>(std::ceil(cy + ry));
    for (int y = top; y <= bottom; ++y) {
        for (int x = left; x <= right; ++x) {
            int inside = 0;
            for (int sy = 0; sy < 4; ++sy) {
                for (int sx = 0; sx < 4; ++sx) {
                    // Samples sit at 1/8, 3/8, 5/8 and 7/8 of the pixel on each axis, so eight
                    // hits out of sixteen give a coverage of 0.5.
                    const double dx = (x + (sx + 0.5) / 4.0 - cx) / rx;
                    const double dy = (y + (sy + 0.5) / 4.0 - cy) / ry;
                    inside += dx * dx + dy * dy <= 1.0 ? 1 : 0;
                }
            }
            BlendPixel(canvas, x, y, colour, inside / 16.0);
        }
    }
}

void DrawLine(Canvas* canvas, double x0, double y0, double x1, double y1, double thickness, Rgba colour)
{
    // Thickness 5 gives radius 2.5: full coverage up to 2 pixels from the line, none from 3 on.
    // Pixels outside the box below have centres at least radius + 0.5 away, so the soft edge is
    // not cut.
    const double radius = thickness / 2.0;
    const int left = static_cast<int>(std::floor(std::min(x0, x1) - radius));
    const int right = static_cast<int>(std::ceil(std::max(x0, x1) + radius));
    const int top = static_cast<int>(std::floor(std::min(y0, y1) - radius));
    const int bottom = static_cast<int>(std::ceil(std::max(y0, y1) + radius));
    const double lengthSquared = (x1 - x0) * (x1 - x0) + (y1 - y0) * (y1 - y0);
    for (int y = top; y <= bottom; ++y) {
        for (int x = left; x <= right; ++x) {
            const double px = x + 0.5;
            const double py = y + 0.5;
            // Projects the pixel centre onto the segment. The clamp that follows turns points
            // beyond an end into distances from that end, which rounds it; a zero-length line
            // becomes a dot.
            double t = lengthSquared > 0.0 ? ((px - x0) * (x1 - x0) + (py - y0) * (y1 - y0)) / lengthSquared : 0.0;
            t = std::clamp(t, 0.0, 1.0);
            const double dx = px - (x0 + t * (x1 - x0));
            const double dy = py - (y0 + t * (y1 - y0));
            // One pixel of soft edge around the line.
            const double coverage = std::clamp(radius + 0.5 - std::sqrt(dx * dx + dy * dy), 0.0, 1.0);
            BlendPixel(canvas, x, y, colour, coverage);
        }
    }
}

int NumberWidth(unsigned value, int scale)
{
    const int digits = static_cast<int>(std::to_string(value).size());
    // Each digit takes five columns and a gap, less the gap after the last: 12 at scale 3 is 2 *
    // 18 - 3 = 33.
    return digits * 6 * scale - scale;
}

void DrawNumber(Canvas* canvas, int x, int y, unsigned value, int scale, Rgba colour)
{
    for (char digit : std::to_string(value)) {
        const uint8_t* rows = kDigits[digit - '0'];
        for (int row = 0; row < 7; ++row) {
            for (int column = 0; column < 5; ++column) {
                // Column 0 is bit 4, so a row of 0x04 lights only column 2.
                if ((rows[row] >> (4 - column)) & 1) {
                    FillRect(canvas, x + column * scale, y + row * scale, scale, scale, colour);
                }
            }
        }
        x += 6 * scale;
    }
}

Rgba HueColour(double hueDegrees, double brightness)
{
    // Splits the circle into six sectors of 60 degrees, for hues from 0 up. Hue 30 gives h = 0.5
    // and x = 0.5, so red 1 and green 0.5; at brightness 0.45 that becomes (115, 57, 0).
    const double h = std::fmod(hueDegrees, 360.0) / 60.0;
    const double x = 1.0 - std::fabs(std::fmod(h, 2.0) - 1.0);
    double r = 0;
    double g = 0;
    double b = 0;
    switch (static_cast<int>(h)) {
    case 0: r = 1; g = x; break;
    case 1: r = x; g = 1; break;
    case 2: g = 1; b = x; break;
    case 3: g = x; b = 1; break;
    case 4: r = x; b = 1; break;
    default: r = 1; b = x; break;
    }
    auto level = [&](double v) { return static_cast<uint8_t>(std::lround(v * brightness * 255.0)); };
    return Rgba{level(r), level(g), level(b), 255};
}
