// Row work of the decoder's short way for common sheets, reversing the PNG
// row filters of 8-bit RGB and RGBA rows, and of the converter, compositing
// RGBA over black.
// Each has a fast form, which works on several samples at once, and a plain
// byte-by-byte form that serves as its reference (and takes what the fast
// form does not).
#pragma once

#include <cstddef>
#include <cstdint>

// Reverses filter type `filter` on the `stride` bytes of `row` in place.
// `previous` is the row above, already unfiltered (zeros above the first
// row); `bpp` is the bytes per pixel.  False for a filter type above 4.
bool UnfilterRow(unsigned filter, unsigned char* row, const unsigned char* previous, size_t stride, size_t bpp);
bool UnfilterRowBytewise(unsigned filter, unsigned char* row, const unsigned char* previous, size_t stride,
                         size_t bpp);

// 8-bit RGBA to RGB composited over black: each colour sample times alpha/255,
// rounded to nearest.
void CompositeOverBlack(const unsigned char* rgba, unsigned char* rgb, uint32_t width);
void CompositeOverBlackBytewise(const unsigned char* rgba, unsigned char* rgb, uint32_t width);
