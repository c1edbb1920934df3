#include "export/encode/aseprite.h"

#include <algorithm>

#include "aseprite/ase_file.h"
#include "codec/zlib_deflate.h"
#include "common/le.h"

namespace {

using Bytes = std::vector<unsigned char>;

void PutZeros(Bytes* out, size_t count)
{
    out->resize(out->size() + count, 0);
}

// A name cut to the longest whole UTF-8 characters a STRING holds.
void PutString(Bytes* out, const std::string& text)
{
    size_t length = std::min<size_t>(text.size(), kMaxAsepriteValue);
    while (length < text.size() && length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) {
        --length;
    }
    AppendLe16(out, static_cast<uint16_t>(length));
    out->insert(out->end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(length));
}

// Starts a chunk of `type`; EndChunk fills in its size.
size_t StartChunk(Bytes* out, uint16_t type)
{
    const size_t at = out->size();
    AppendLe32(out, 0);
    AppendLe16(out, type);
    return at;
}

void EndChunk(Bytes* out, size_t at)
{
    WriteLe32(out->data() + at, static_cast<uint32_t>(out->size() - at));
}

// The first frame's chunks before its cel: the layer and the colour
// profile, sRGB as PNG pixels are.
void PutFirstFrameChunks(Bytes* out, const std::string& name)
{
    const size_t layer = StartChunk(out, kAseLayerChunk);
    AppendLe16(out, 1 | 2);  // visible, editable
    AppendLe16(out, 0);      // an image layer
    AppendLe16(out, 0);      // at the top level
    PutZeros(out, 4);     // the default width and height, which mean nothing
    AppendLe16(out, 0);      // blended normally
    out->push_back(255);  // opaque
    PutZeros(out, 3);
    PutString(out, name);
    EndChunk(out, layer);
    const size_t profile = StartChunk(out, kAseColorProfileChunk);
    AppendLe16(out, 1);  // sRGB
    AppendLe16(out, 0);
    AppendLe32(out, 0);
    PutZeros(out, 8);
    EndChunk(out, profile);
}

void PutTagsChunk(Bytes* out, uint16_t frames, const std::string& name)
{
    const size_t tags = StartChunk(out, kAseTagsChunk);
    AppendLe16(out, 1);
    PutZeros(out, 8);
    AppendLe16(out, 0);
    AppendLe16(out, static_cast<uint16_t>(frames - 1));
    out->push_back(0);  // forward
    AppendLe16(out, 0);    // repeated without end
    PutZeros(out, 6 + 3 + 1);
    PutString(out, name);
    EndChunk(out, tags);
}

void PutHeader(Bytes* out, const AsepriteWriter& writer, uint32_t fileSize)
{
    AppendLe32(out, fileSize);
    AppendLe16(out, kAseMagic);
    AppendLe16(out, static_cast<uint16_t>(writer.frames.size()));
    AppendLe16(out, static_cast<uint16_t>(writer.width));
    AppendLe16(out, static_cast<uint16_t>(writer.height));
    AppendLe16(out, 32);
    AppendLe32(out, 1);  // the layer's opacity holds
    AppendLe16(out, writer.milliseconds);
    PutZeros(out, 4 + 4 + 1 + 3);
    AppendLe16(out, 0);     // colours: an RGBA sprite needs no palette
    out->push_back(1);   // square pixels
    out->push_back(1);
    PutZeros(out, kAseHeaderSize - out->size());  // no grid, and room for later fields
}

}  // namespace

bool StartAseprite(uint32_t width, uint32_t height, int milliseconds, const std::string& name,
                   AsepriteWriter* writer, std::string* error)
{
    if (width > kMaxAsepriteValue || height > kMaxAsepriteValue) {
        *error = "the canvas is larger than an Aseprite file holds (65,535 pixels a side)";
        return false;
    }
    writer->width = width;
    writer->height = height;
    writer->milliseconds = static_cast<uint16_t>(std::clamp<int>(milliseconds, 1, kMaxAsepriteValue));
    writer->name = name;
    writer->frames.clear();
    writer->chunks.clear();
    return true;
}

bool AddAsepriteFrame(AsepriteWriter* writer, const unsigned char* rgba, uint32_t width, uint32_t height,
                      std::string* error)
{
    if (writer->frames.size() >= kMaxAsepriteValue) {
        *error = "the animation has more frames than an Aseprite file holds (65,535)";
        return false;
    }
    Bytes frame(kAseFrameHeaderSize, 0);
    uint16_t chunks = 0;
    if (writer->frames.empty()) {
        PutFirstFrameChunks(&frame, writer->name);
        chunks = 2;
    }
    // A frame without pixels is a frame without a cel.
    if (width == 0 || height == 0) {
        writer->frames.push_back(std::move(frame));
        writer->chunks.push_back(chunks);
        return true;
    }
    const size_t cel = StartChunk(&frame, kAseCelChunk);
    AppendLe16(&frame, 0);                   // the one layer
    PutZeros(&frame, 4);                  // at (0, 0)
    frame.push_back(255);                 // opaque
    AppendLe16(&frame, kAseCompressedCel);
    PutZeros(&frame, 2 + 5);              // the z-index, reserved
    AppendLe16(&frame, static_cast<uint16_t>(width));
    AppendLe16(&frame, static_cast<uint16_t>(height));
    // The stream is made in the writer's buffer and copied out, so that each
    // frame keeps only its compressed bytes.
    const size_t pixels = size_t{4} * width * height;
    writer->scratch.resize(std::max(writer->scratch.size(), ZlibBound(pixels)));
    const size_t packed = ZlibDeflate(rgba, pixels, writer->scratch.data(), writer->scratch.size());
    if (packed == 0) {
        *error = "the zlib compressor failed";
        return false;
    }
    frame.insert(frame.end(), writer->scratch.begin(), writer->scratch.begin() + static_cast<std::ptrdiff_t>(packed));
    EndChunk(&frame, cel);
    writer->frames.push_back(std::move(frame));
    writer->chunks.push_back(static_cast<uint16_t>(chunks + 1));
    return true;
}

bool FinishAseprite(AsepriteWriter* writer, std::vector<unsigned char>* file, std::string* error)
{
    if (writer->frames.empty()) {
        *error = "the animation has no frame";
        return false;
    }
    PutTagsChunk(&writer->frames.front(), static_cast<uint16_t>(writer->frames.size()), writer->name);
    ++writer->chunks.front();
    uint64_t size = kAseHeaderSize;
    for (size_t i = 0; i < writer->frames.size(); ++i) {
        Bytes& frame = writer->frames[i];
        WriteLe32(frame.data(), static_cast<uint32_t>(std::min<size_t>(frame.size(), UINT32_MAX)));
        WriteLe16(frame.data() + 4, kAseFrameMagic);
        WriteLe16(frame.data() + 6, writer->chunks[i]);
        WriteLe16(frame.data() + 8, writer->milliseconds);
        WriteLe32(frame.data() + 12, writer->chunks[i]);
        size += frame.size();
    }
    if (size > UINT32_MAX) {
        *error = "the file would be larger than 4 GiB";
        return false;
    }
    file->clear();
    file->reserve(static_cast<size_t>(size));
    PutHeader(file, *writer, static_cast<uint32_t>(size));
    for (const Bytes& frame : writer->frames) {
        file->insert(file->end(), frame.begin(), frame.end());
    }
    return true;
}
