// The fast forms work on 16-byte vectors (the compiler's vector types, which
// map onto the processor's SIMD registers): Up and Sub on 16 or 12 bytes at a
// time, Average and Paeth one pixel at a time with its samples side by side
// in 16-bit lanes, and compositing on four pixels at a time.  Every result is
// the byte the plain form gives.

#include "codec/png_rows.h"

#include <cstdlib>
#include <cstring>

namespace {

typedef uint8_t Bytes16 __attribute__((vector_size(16)));
typedef uint8_t Bytes8 __attribute__((vector_size(8)));
typedef uint16_t Words8 __attribute__((vector_size(16)));
typedef int16_t Shorts8 __attribute__((vector_size(16)));
typedef uint32_t Quads4 __attribute__((vector_size(16)));

Bytes16 Load16(const unsigned char* bytes)
{
    Bytes16 vector;
    std::memcpy(&vector, bytes, sizeof vector);
    return vector;
}

void Store16(unsigned char* bytes, Bytes16 vector)
{
    std::memcpy(bytes, &vector, sizeof vector);
}

// One pixel of `Bpp` bytes in the low lanes of 16-bit samples, and back.
template <size_t Bpp>
Words8 LoadPixel(const unsigned char* bytes)
{
    Bytes8 pixel{};
    std::memcpy(&pixel, bytes, Bpp);
    return __builtin_convertvector(pixel, Words8);
}

template <size_t Bpp>
void StorePixel(unsigned char* bytes, Words8 samples)
{
    const Bytes8 pixel = __builtin_convertvector(samples, Bytes8);
    std::memcpy(bytes, &pixel, Bpp);
}

void UnfilterUp(unsigned char* row, const unsigned char* previous, size_t stride)
{
    size_t i = 0;
    for (; i + 16 <= stride; i += 16) {
        Store16(row + i, Load16(row + i) + Load16(previous + i));
    }
    for (; i < stride; ++i) {
        row[i] = static_cast<unsigned char>(row[i] + previous[i]);
    }
}

// x moved up by `Pixels` pixels of `Bpp` bytes, zeros coming in below.
template <size_t Bpp, size_t Pixels>
Bytes16 ShiftUp(Bytes16 x)
{
    const Bytes16 zero{};
    if constexpr (Bpp == 4 && Pixels == 1) {
        return __builtin_shufflevector(zero, x, 0, 0, 0, 0, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27);
    } else if constexpr (Bpp == 4) {
        return __builtin_shufflevector(zero, x, 0, 0, 0, 0, 0, 0, 0, 0, 16, 17, 18, 19, 20, 21, 22, 23);
    } else if constexpr (Pixels == 1) {
        return __builtin_shufflevector(zero, x, 0, 0, 0, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28);
    } else {
        return __builtin_shufflevector(zero, x, 0, 0, 0, 0, 0, 0, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25);
    }
}

// The fourth pixel of x in every place.
template <size_t Bpp>
Bytes16 FourthPixelEverywhere(Bytes16 x)
{
    if constexpr (Bpp == 4) {
        return __builtin_shufflevector(x, x, 12, 13, 14, 15, 12, 13, 14, 15, 12, 13, 14, 15, 12, 13, 14, 15);
    } else {
        return __builtin_shufflevector(x, x, 9, 10, 11, 9, 10, 11, 9, 10, 11, 9, 10, 11, 9, 10, 11, 9);
    }
}

// Sub is a running sum along the row: within a vector of four pixels the sums
// take two shifted adds, then the last pixel of the vector before is added.
// Three-byte pixels: four of them (12 bytes) per step, read as 16.
template <size_t Bpp>
void UnfilterSub(unsigned char* row, size_t stride)
{
    constexpr size_t kStep = 4 * Bpp;
    Bytes16 carry{};
    size_t i = 0;
    for (; i + 16 <= stride; i += kStep) {
        Bytes16 x = Load16(row + i);
        x += ShiftUp<Bpp, 1>(x);
        x += ShiftUp<Bpp, 2>(x);
        x += carry;
        std::memcpy(row + i, &x, kStep);
        carry = FourthPixelEverywhere<Bpp>(x);
    }
    for (i = i == 0 ? Bpp : i; i < stride; ++i) {
        row[i] = static_cast<unsigned char>(row[i] + row[i - Bpp]);
    }
}

template <size_t Bpp>
void UnfilterAverage(unsigned char* row, const unsigned char* previous, size_t stride)
{
    Words8 left{};
    for (size_t i = 0; i < stride; i += Bpp) {
        left = (LoadPixel<Bpp>(row + i) + ((left + LoadPixel<Bpp>(previous + i)) >> 1)) & 0xff;
        StorePixel<Bpp>(row + i, left);
    }
}

Shorts8 Magnitude(Shorts8 value)
{
    const Shorts8 negated = -value;
    return value > negated ? value : negated;
}

Shorts8 Smaller(Shorts8 a, Shorts8 b)
{
    return a < b ? a : b;
}

// The predictor of the plain form: a (left) when p = a + b - c is nearest to
// it, else b (up) when nearer than c (up-left); the distances are |b - c|,
// |a - c| and |a + b - 2c|.  What depends on the pixel before (a) is kept
// short, as it runs one pixel after the other.
template <size_t Bpp>
void UnfilterPaeth(unsigned char* row, const unsigned char* previous, size_t stride)
{
    Shorts8 left{};
    Shorts8 upLeft{};
    for (size_t i = 0; i < stride; i += Bpp) {
        const Shorts8 up = reinterpret_cast<Shorts8>(LoadPixel<Bpp>(previous + i));
        const Shorts8 upStep = up - upLeft;
        const Shorts8 toLeft = Magnitude(upStep);
        const Shorts8 leftStep = left - upLeft;
        const Shorts8 toUp = Magnitude(leftStep);
        const Shorts8 toUpLeft = Magnitude(leftStep + upStep);
        const Shorts8 takeLeft = toLeft <= Smaller(toUp, toUpLeft);
        const Shorts8 other = toUp <= toUpLeft ? up : upLeft;
        const Shorts8 predictor = takeLeft ? left : other;
        left = (reinterpret_cast<Shorts8>(LoadPixel<Bpp>(row + i)) + predictor) & 0xff;
        StorePixel<Bpp>(row + i, reinterpret_cast<Words8>(left));
        upLeft = up;
    }
}

}  // namespace

bool UnfilterRow(unsigned filter, unsigned char* row, const unsigned char* previous, size_t stride, size_t bpp)
{
    if (bpp != 3 && bpp != 4) {
        return UnfilterRowBytewise(filter, row, previous, stride, bpp);
    }
    switch (filter) {
    case 0:
        return true;
    case 1:
        bpp == 4 ? UnfilterSub<4>(row, stride) : UnfilterSub<3>(row, stride);
        return true;
    case 2:
        UnfilterUp(row, previous, stride);
        return true;
    case 3:
        bpp == 4 ? UnfilterAverage<4>(row, previous, stride) : UnfilterAverage<3>(row, previous, stride);
        return true;
    case 4:
        bpp == 4 ? UnfilterPaeth<4>(row, previous, stride) : UnfilterPaeth<3>(row, previous, stride);
        return true;
    default:
        return false;
    }
}

bool UnfilterRowBytewise(unsigned filter, unsigned char* row, const unsigned char* previous, size_t stride,
                         size_t bpp)
{
    switch (filter) {
    case 0:
        break;
    case 1:
        for (size_t i = bpp; i < stride; ++i) {
            row[i] = static_cast<unsigned char>(row[i] + row[i - bpp]);
        }
        break;
    case 2:
        for (size_t i = 0; i < stride; ++i) {
            row[i] = static_cast<unsigned char>(row[i] + previous[i]);
        }
        break;
    case 3:
        for (size_t i = 0; i < stride; ++i) {
            const unsigned left = i >= bpp ? row[i - bpp] : 0;
            row[i] = static_cast<unsigned char>(row[i] + ((left + previous[i]) >> 1));
        }
        break;
    case 4:
        for (size_t i = 0; i < stride; ++i) {
            const int a = i >= bpp ? row[i - bpp] : 0;
            const int b = previous[i];
            const int c = i >= bpp ? previous[i - bpp] : 0;
            const int p = a + b - c;
            const int pa = std::abs(p - a);
            const int pb = std::abs(p - b);
            const int pc = std::abs(p - c);
            const int predictor = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
            row[i] = static_cast<unsigned char>(row[i] + predictor);
        }
        break;
    default:
        return false;
    }
    return true;
}

// Four RGBA pixels as RGB: each as four bytes, the fourth overwritten by the
// next pixel.
void StorePixels(unsigned char* rgb, Quads4 pixels)
{
    for (int i = 0; i < 4; ++i) {
        const uint32_t pixel = pixels[i];
        std::memcpy(rgb + 3 * i, &pixel, 4);
    }
}

// Four pixels at a time in 16-bit lanes (while a pixel follows them, which
// the fourth one's spare byte falls on): v = sample * alpha + 128, then
// (v + (v >> 8)) >> 8 is v / 255 rounded to nearest without a division; an
// alpha of 255 gives the sample back, 0 gives 0.
void CompositeOverBlack(const unsigned char* rgba, unsigned char* rgb, uint32_t width)
{
    static const unsigned char kAlphaBytes[8] = {0, 0, 0, 255, 0, 0, 0, 255};
    uint64_t alphaMask;
    std::memcpy(&alphaMask, kAlphaBytes, sizeof alphaMask);
    uint32_t x = 0;
    for (; x + 4 < width; x += 4, rgba += 16, rgb += 12) {
        const Bytes16 pixels = Load16(rgba);
        uint64_t halves[2];
        std::memcpy(halves, rgba, sizeof halves);
        if (((halves[0] | halves[1]) & alphaMask) == 0) {
            std::memset(rgb, 0, 12);
            continue;
        }
        if ((halves[0] & halves[1] & alphaMask) == alphaMask) {
            StorePixels(rgb, reinterpret_cast<Quads4>(pixels));
            continue;
        }
        Words8 low = __builtin_convertvector(__builtin_shufflevector(pixels, pixels, 0, 1, 2, 3, 4, 5, 6, 7), Words8);
        Words8 high =
            __builtin_convertvector(__builtin_shufflevector(pixels, pixels, 8, 9, 10, 11, 12, 13, 14, 15), Words8);
        low = low * __builtin_shufflevector(low, low, 3, 3, 3, 3, 7, 7, 7, 7) + 128;
        high = high * __builtin_shufflevector(high, high, 3, 3, 3, 3, 7, 7, 7, 7) + 128;
        low = (low + (low >> 8)) >> 8;
        high = (high + (high >> 8)) >> 8;
        const Bytes8 lowBytes = __builtin_convertvector(low, Bytes8);
        const Bytes8 highBytes = __builtin_convertvector(high, Bytes8);
        StorePixels(rgb, reinterpret_cast<Quads4>(__builtin_shufflevector(lowBytes, highBytes, 0, 1, 2, 3, 4, 5, 6, 7,
                                                                          8, 9, 10, 11, 12, 13, 14, 15)));
    }
    CompositeOverBlackBytewise(rgba, rgb, width - x);
}

// Sprite sheets are mostly fully transparent or fully opaque pixels, which
// take the short ways.
void CompositeOverBlackBytewise(const unsigned char* rgba, unsigned char* rgb, uint32_t width)
{
    for (uint32_t x = 0; x < width; ++x) {
        const unsigned alpha = rgba[3];
        if (alpha == 255) {
            rgb[0] = rgba[0];
            rgb[1] = rgba[1];
            rgb[2] = rgba[2];
        } else if (alpha == 0) {
            rgb[0] = rgb[1] = rgb[2] = 0;
        } else {
            for (int c = 0; c < 3; ++c) {
                // round(v / 255) for v in 0..255*255, without a division.
                const unsigned v = rgba[c] * alpha + 128;
                rgb[c] = static_cast<unsigned char>((v + (v >> 8)) >> 8);
            }
        }
        rgba += 4;
        rgb += 3;
    }
}
