/*
 * Reads the records of the image table from a stream, field after field. Nothing here seeks, so
 * the caller has to ask for records in file order: an image entry, then per frame its name, header
 * and pieces. The Take functions give a fault text or nullptr, and the Read functions turn that
 * text into a printed line and a failed run.
 */
#include "frames/images_table.h"

#include "frames/opt_stream.h"
#include "raster/bitmap.h"

namespace {

constexpr long kSkippedBeforeFrames = 1035;

}  // namespace

bool ReadImageEntry(FILE* images, int32_t* frameCount)
{
    *frameCount = 0;
    // A read that fails leaves the 0 set above, so a file that ends here gives no frames.
    return SkipOptBytes(images, kSkippedBeforeFrames) && ReadOptLe32Signed(images, frameCount);
}

const char* TakeFrameName(FILE* images, std::string* name)
{
    NameRead read = ReadOptName(images, name);
    switch (read) {
    case NameRead::kOk:
        return nullptr;
    case NameRead::kTooLong:
        return NameFault(read);
    case NameRead::kEnded:
        break;
    }
    return "the file ends inside a frame record";
}

const char* TakeFrameHeader(FILE* images, FrameHeader* header)
{
    if (!ReadOptLe32Signed(images, &header->pieceCount) || !ReadOptLe32Signed(images, &header->width) ||
        !ReadOptLe32Signed(images, &header->height)) {
        return "the file ends inside a frame record";
    }
    // Each side is checked alone, so 65500 by 65500 passes; a piece count of 0 or less passes too.
    if (header->width < 1 || header->width > kMaxImageSide || header->height < 1 ||
        header->height > kMaxImageSide) {
        return "a frame width or height outside 1 to 65500";
    }
    return nullptr;
}

const char* TakePiece(FILE* images, Piece* piece)
{
    for (int32_t* field : {&piece->destX, &piece->destY, &piece->sourceX, &piece->sourceY, &piece->width,
                           &piece->height}) {
        if (!ReadOptLe32Signed(images, field)) {
            return "the file ends inside a piece record";
        }
    }
    return nullptr;
}

namespace {

RunEnd Reported(const char* fault)
{
    return fault == nullptr ? RunGoesOn() : MalformedTable(kImagesFile, fault);
}

}  // namespace

RunEnd ReadFrameName(FILE* images, std::string* name)
{
    return Reported(TakeFrameName(images, name));
}

RunEnd ReadFrameHeader(FILE* images, FrameHeader* header)
{
    return Reported(TakeFrameHeader(images, header));
}

RunEnd ReadPiece(FILE* images, Piece* piece)
{
    return Reported(TakePiece(images, piece));
}
