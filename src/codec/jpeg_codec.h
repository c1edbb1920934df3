// Our JPEG layer over libjpeg.  Encoding is always libjpeg's defaults for a
// three-component RGB picture with quality 95 and baseline forced, nothing
// else; decoding keeps libjpeg's default parameters and gives three samples
// per pixel (a grey file gives its grey value in all three).  Both move one
// row at a time.  libjpeg's errors come back to the caller as a false result
// with libjpeg's message, never as an exit; any call after a failure fails
// too.  Warnings (such as data cut short, which libjpeg fills in) are not
// failures and print nothing.
#pragma once

#include <cstdio>
#include <memory>
#include <vector>

// Order of the three 8-bit samples of each pixel in the rows given to the
// encoder or taken from the decoder.  kBgr is the order of BMP rows; libjpeg
// reorders the samples itself, and the coded data and decoded samples are the
// same as with kRgb.  kBgrx takes four bytes per pixel, blue, green, red and
// one ignored (a 4-byte pixel of blue, green, red and one byte more), and codes the same data as kBgr.
enum class JpegSampleOrder { kRgb, kBgr, kBgrx };

struct JpegEncoderState;
struct JpegDecoderState;
struct JpegEncoderRelease {
    void operator()(JpegEncoderState* encoder) const;
};
struct JpegDecoderRelease {
    void operator()(JpegDecoderState* decoder) const;
};
using JpegEncoder = std::unique_ptr<JpegEncoderState, JpegEncoderRelease>;
using JpegDecoder = std::unique_ptr<JpegDecoderState, JpegDecoderRelease>;

// Encoding: StartJpegEncode, then `height` rows from the top down, each of
// width x 3 samples (x 4 for kBgrx), then FinishJpegEncode.  The JPEG data
// goes to `out`, which stays open and owned by the caller, or is appended to
// the vector `data`.
JpegEncoder NewJpegEncoder();
bool StartJpegEncode(JpegEncoderState* encoder, FILE* out, int width, int height, JpegSampleOrder order);
bool StartJpegEncode(JpegEncoderState* encoder, std::vector<unsigned char>* data, int width, int height,
                     JpegSampleOrder order);
bool WriteJpegRow(JpegEncoderState* encoder, const unsigned char* row);
bool FinishJpegEncode(JpegEncoderState* encoder);

// Decoding: ReadJpegHeader gives the picture's size (so that the caller can
// refuse it before anything is allocated), StartJpegDecode, then `height`
// rows from the top down, each of width x 3 samples (x 4 for kBgrx, the
// fourth 255), then FinishJpegDecode.
// The JPEG data comes from `in`, which stays open and owned by the caller.
JpegDecoder NewJpegDecoder();
bool ReadJpegHeader(JpegDecoderState* decoder, FILE* in, int* width, int* height);
// The same for JPEG data in memory, which must outlive the decoder.
bool ReadJpegHeader(JpegDecoderState* decoder, const unsigned char* data, size_t size, int* width, int* height);
bool StartJpegDecode(JpegDecoderState* decoder, JpegSampleOrder order);
bool ReadJpegRow(JpegDecoderState* decoder, unsigned char* row);
bool FinishJpegDecode(JpegDecoderState* decoder);

// libjpeg's message for the first failure, or "" when nothing has failed.
const char* JpegError(const JpegEncoderState* encoder);
const char* JpegError(const JpegDecoderState* decoder);
