// A small RGBA drawing surface for the sample's sprite sheets: rectangles,
// gradients, discs and ellipses with soft edges, thick lines and numbers in a
// 5x7 pixel font.  Drawing blends with the colour's alpha (source over).
#pragma once

#include <cstdint>
#include <vector>

struct Rgba {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    uint8_t a = 255;
};

struct Canvas {
    int width = 0;
    int height = 0;
    std::vector<Rgba> pixels;  // row 0 at the top
};

Canvas MakeCanvas(int width, int height, Rgba fill);

// Blends `colour` into pixel (x, y) with `coverage` (0..1) times its alpha;
// pixels outside the canvas are left alone.
void BlendPixel(Canvas* canvas, int x, int y, Rgba colour, double coverage = 1.0);

void FillRect(Canvas* canvas, int x, int y, int width, int height, Rgba colour);
// Rows from `top` to `bottom` (exclusive) blend from one colour to the other.
void VerticalGradient(Canvas* canvas, int x, int top, int width, int bottom, Rgba from, Rgba to);
// An ellipse centred on (cx, cy) with radii rx and ry; its rim is
// anti-aliased by 4x4 supersampling.
void FillEllipse(Canvas* canvas, double cx, double cy, double rx, double ry, Rgba colour);
// A line of the given thickness with round ends.
void DrawLine(Canvas* canvas, double x0, double y0, double x1, double y1, double thickness, Rgba colour);
// Decimal digits of `value` in the 5x7 font, each font pixel `scale` pixels
// wide, with the top left corner at (x, y).
void DrawNumber(Canvas* canvas, int x, int y, unsigned value, int scale, Rgba colour);
// Width in pixels that DrawNumber takes for `value`.
int NumberWidth(unsigned value, int scale);

// A fully saturated colour of the given hue (degrees) and brightness (0..1).
Rgba HueColour(double hueDegrees, double brightness);
