// libjpeg driven directly on pictures in memory: the baseline that the
// benchmarks hold the tool's JPEG work against.  Encoding uses libjpeg's
// defaults for an RGB picture at quality 95, as the tool's JPEG layer does;
// decoding keeps libjpeg's default parameters.  Both move one row at a time.
// libjpeg's default error handler ends the process, which is fine here.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <vector>

// JPEG data in the buffer that libjpeg allocated for it.
struct LibjpegData {
    std::unique_ptr<unsigned char, void (*)(void*)> bytes{nullptr, std::free};
    unsigned long size = 0;
};

// Encodes a width x height picture given as RGB rows, top row first.
LibjpegData LibjpegEncode(const unsigned char* rgb, int width, int height);

// Decodes JPEG data into RGB rows, top row first; *rgb is resized to hold
// them.
void LibjpegDecode(const unsigned char* jpeg, size_t size, std::vector<unsigned char>* rgb);
