// libjpeg driven directly, as the reference that the JPEG layer and the JPEG
// steps are checked against.  Only well-formed input reaches it, so libjpeg's
// default error handler, which ends the program, is never called.
#pragma once

#include <cstdio>

#include <jpeglib.h>

#include "writer/container_writer.h"

// A picture as libjpeg takes and gives it: `components` samples per pixel,
// the top row first.
struct JpegPicture {
    int width = 0;
    int height = 0;
    int components = 3;
    Bytes samples;
};

// The JPEG data the JPEG layer promises to write: jpeg_set_defaults for the
// picture's colour space and jpeg_set_quality(95, TRUE); progressive, with
// full-size chroma, when asked.
Bytes ReferenceEncode(const JpegPicture& picture, J_COLOR_SPACE space = JCS_RGB, bool progressive = false);

// libjpeg's default decoding, parameters untouched.
JpegPicture ReferenceDecode(const Bytes& jpeg);
