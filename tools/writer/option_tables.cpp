/*
 * Serialises the three option tables by appending variable-length fields with no padding for
 * alignment. Each count precedes the items it covers, and names end at their NUL, so one wrong
 * count or length shifts everything after it. Only the index table starts with a total; the other
 * two simply end with their last entry.
 */
#include "writer/option_tables.h"

void AppendName(Bytes* out, const std::string& name)
{
    AppendText(out, name);
    // The NUL is the only end mark, so a name containing one would appear to end early.
    out->push_back(0);
}

Bytes IndexOpt(const std::vector<IndexOptEntry>& entries)
{
    Bytes out;
    AppendLe32(&out, static_cast<uint32_t>(entries.size()));
    for (const IndexOptEntry& entry : entries) {
        AppendLe32(&out, entry.id);
        AppendName(&out, entry.name);
        out.resize(out.size() + 8, 0);
    }
    return out;
}

Bytes AnimsOpt(const std::vector<std::vector<std::string>>& animations)
{
    Bytes out;
    for (const std::vector<std::string>& names : animations) {
        // An animation without names still takes four zero bytes, which keeps later animations at
        // their positions.
        AppendLe32(&out, static_cast<uint32_t>(names.size()));
        for (const std::string& name : names) {
            AppendName(&out, name);
        }
    }
    return out;
}

Bytes ImagesOpt(const std::vector<std::vector<FrameRecord>>& imageEntries)
{
    Bytes out;
    for (const std::vector<FrameRecord>& frames : imageEntries) {
        // Grows relative to the current size, so each entry gets its own zeroed block after the
        // previous entry's frames.
        out.resize(out.size() + 1035, 0);
        AppendLe32(&out, static_cast<uint32_t>(frames.size()));
        for (const FrameRecord& frame : frames) {
            AppendName(&out, frame.name);
            AppendLe32(&out, static_cast<uint32_t>(frame.pieces.size()));
            AppendLe32(&out, static_cast<uint32_t>(frame.width));
            AppendLe32(&out, static_cast<uint32_t>(frame.height));
            for (const PieceRecord& piece : frame.pieces) {
                for (int32_t value : {piece.destX, piece.destY, piece.sourceX, piece.sourceY, piece.width,
                                      piece.height}) {
                    // The cast keeps the bit pattern of negative values: -1 is written as FF FF FF
                    // FF.
                    AppendLe32(&out, static_cast<uint32_t>(value));
                }
            }
        }
    }
    return out;
}
