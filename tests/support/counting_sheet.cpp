/*
 * Fills an RGBA layout pixel by pixel, top row first, with colours worked out from the position.
 */
#include "support/counting_sheet.h"

PngLayout CountingSheet(int width, int height, unsigned char (*alpha)(int x))
{
    PngLayout layout;
    layout.width = width;
    layout.height = height;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Red wraps at column 16, where 257 is stored as 1 again; blue still tells columns 0
            // and 16 apart.
            const unsigned char pixel[4] = {static_cast<unsigned char>(16 * x + 1),
                                            static_cast<unsigned char>(16 * y + 1), static_cast<unsigned char>(x + y),
                                            alpha(x)};
            layout.rows.insert(layout.rows.end(), pixel, pixel + 4);
        }
    }
    return layout;
}
