// The conversion, kept apart from the converter's main() so that it can also
// run inside another program (the PNG fuzzer).
#pragma once

// Decodes the PNG file inPath into the PNM file outPath: "P6", the width and
// height, "255", then RGB bytes, top row first.  On failure prints one message
// naming the file on standard error, leaves outPath as it was and gives false.
bool ConvertPngToPnm(const char* inPath, const char* outPath);
