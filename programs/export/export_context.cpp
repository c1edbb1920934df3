/*
 * Numbers become eight-digit lowercase hex, zero-padded so that text order is numeric order.
 */
#include "export/export_context.h"

#include <cstdio>

std::string HexName(uint32_t value)
{
    char text[12];
    std::snprintf(text, sizeof text, "%08x", value);
    return text;
}

std::string FrameFile(uint32_t animation, uint32_t number)
{
    return HexName(animation) + "/" + HexName(number) + ".png";
}
