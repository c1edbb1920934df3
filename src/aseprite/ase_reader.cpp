/*
 * Walks an .aseprite file front to back: the header gives the depth and frame count, each frame
 * gives its chunk count, and each chunk goes through a cursor limited to its own data. The header
 * must come first, because cel sizes depend on the depth. Layers, tags and the colour profile
 * gather in the AseFile, cels in their frame, and one pixel allowance runs through all frames.
 * ShownCel then works on the result and resolves linked cels.
 */
#include "aseprite/ase_reader.h"

#include "aseprite/ase_chunks.h"
#include "common/le.h"

namespace {

bool Fail(std::string* error, const std::string& why)
{
    *error = why;
    return false;
}

bool ReadHeader(const unsigned char* data, size_t size, AseFile* file, uint16_t* frames, std::string* error)
{
    if (size < kAseHeaderSize) {
        return Fail(error, "the header ends early");
    }
    if (ReadLe16(data + 4) != kAseMagic) {
        return Fail(error, "not an .aseprite file (no A5E0 magic number)");
    }
    *frames = ReadLe16(data + 6);
    file->width = ReadLe16(data + 8);
    file->height = ReadLe16(data + 10);
    file->depth = ReadLe16(data + 12);
    file->flags = ReadLe32(data + 14);
    if (file->depth != 32 && file->depth != 16 && file->depth != 8) {
        return Fail(error, "a colour depth of " + std::to_string(file->depth) + " bits");
    }
    return true;
}

// One chunk of a frame; chunks the reader does not need are passed over.
bool ReadChunk(uint16_t type, AseCursor* cursor, bool firstFrame, int64_t* pixelsLeft, AseFile* file, AseFrame* frame,
               std::string* error)
{
    if (type == kAseLayerChunk) {
        file->layers.emplace_back();
        return ReadLayerChunk(cursor, &file->layers.back(), error);
    }
    if (type == kAseCelChunk) {
        frame->cels.emplace_back();
        return ReadCelChunk(cursor, file->depth, pixelsLeft, &frame->cels.back(), error);
    }
    if (type == kAseTagsChunk) {
        return ReadTagsChunk(cursor, &file->tags, error);
    }
    if (type == kAseColorProfileChunk && firstFrame) {
        file->colourProfile = ReadAseWord(cursor);
        return !cursor->failed || Fail(error, "a colour profile chunk ends early");
    }
    return true;
}

// The frame at `data`, `size` bytes up to the end of the file; *used is
// how many bytes it says it takes.
bool ReadFrame(const unsigned char* data, size_t size, bool firstFrame, int64_t* pixelsLeft, AseFile* file,
               size_t* used, std::string* error)
{
    if (size < kAseFrameHeaderSize) {
        return Fail(error, "a frame header ends early");
    }
    const uint32_t bytes = ReadLe32(data);
    if (ReadLe16(data + 4) != kAseFrameMagic) {
        return Fail(error, "a frame without its F1FA magic number");
    }
    if (bytes < kAseFrameHeaderSize || bytes > size) {
        return Fail(error, "a frame's size runs past the end of the file");
    }
    const uint16_t oldCount = ReadLe16(data + 6);
    const uint32_t newCount = ReadLe32(data + 12);
    // The 32-bit count wins when it is set; zero means the older 16-bit count holds.
    const uint32_t chunks = newCount != 0 ? newCount : oldCount;
    AseFrame frame;
    frame.duration = ReadLe16(data + 8);
    size_t at = kAseFrameHeaderSize;
    for (uint32_t i = 0; i < chunks; ++i) {
        // `at` never exceeds `bytes`: it starts at 16, the least `bytes` allowed, and grows only
        // by a chunk size checked against the rest, so this subtraction cannot wrap.
        if (bytes - at < kAseChunkHeaderSize) {
            return Fail(error, "a frame ends before its chunks do");
        }
        const uint32_t chunkSize = ReadLe32(data + at);
        // A size below 6 would not cover the chunk's own header, and a size of zero would never
        // move `at` on.
        if (chunkSize < kAseChunkHeaderSize || chunkSize > bytes - at) {
            return Fail(error, "a chunk's size runs past the end of its frame");
        }
        AseCursor cursor{data + at + kAseChunkHeaderSize, chunkSize - kAseChunkHeaderSize};
        if (!ReadChunk(ReadLe16(data + at + 4), &cursor, firstFrame, pixelsLeft, file, &frame, error)) {
            return false;
        }
        // Moves by the stated size, not by what the chunk's reader consumed, so unread bytes and
        // unneeded chunks are stepped over.
        at += chunkSize;
    }
    file->frames.push_back(std::move(frame));
    *used = bytes;
    return true;
}

}  // namespace

// A failed read leaves in *file what was taken before the fault; an error inside a frame is
// prefixed with the frame's number, counted from 0.
bool ReadAseFile(const unsigned char* data, size_t size, int64_t maxPixels, AseFile* file, std::string* error)
{
    *file = AseFile{};
    uint16_t frames = 0;
    if (!ReadHeader(data, size, file, &frames, error)) {
        return false;
    }
    int64_t pixelsLeft = maxPixels;
    size_t at = kAseHeaderSize;
    for (uint16_t i = 0; i < frames; ++i) {
        size_t used = 0;
        if (!ReadFrame(data + at, size - at, i == 0, &pixelsLeft, file, &used, error)) {
            *error = "frame " + std::to_string(i) + ": " + *error;
            return false;
        }
        at += used;
    }
    return true;
}

const AseCel* ShownCel(const AseFile& file, size_t frame, uint16_t layer)
{
    // A linked cel names an earlier frame's; following links only backwards
    // ends, whatever the file says.
    for (size_t hops = 0; frame < file.frames.size() && hops <= file.frames.size(); ++hops) {
        const AseCel* found = nullptr;
        // There is no early exit: of several cels of one layer in a frame, the last one counts.
        for (const AseCel& cel : file.frames[frame].cels) {
            if (cel.layer == layer) {
                found = &cel;
            }
        }
        if (found == nullptr || found->type != kAseLinkedCel) {
            return found;
        }
        // A link to the same or a later frame ends the search. From frame 5, a link to 2 goes on
        // at frame 2, and a link there to 2 again gives null.
        if (found->linkedFrame >= frame) {
            return nullptr;
        }
        frame = found->linkedFrame;
    }
    return nullptr;
}
