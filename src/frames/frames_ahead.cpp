#include "frames/frames_ahead.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "container/names.h"
#include "frames/store_frame.h"

namespace {

// A batch holds at most this many frames and, beyond its first, at most this
// many pixels; this many batches are under way at once.
constexpr size_t kMaxBatchFrames = 32;
constexpr int64_t kMaxBatchPixels = int64_t{1} << 20;
constexpr size_t kBatchesAhead = 2;

constexpr size_t kNowhere = std::numeric_limits<size_t>::max();

struct FrameToCut {
    FrameRecord record;
    std::shared_ptr<const FBitmap> sheet;
};

// The sheet that the frame of `entry` will be cut from at its turn, as the
// reading ahead knows it; false when its turn must load a sheet.
bool SheetAtTurn(FramesAhead* ahead, const IndexEntry& entry, std::shared_ptr<const FBitmap>* sheet)
{
    // Sheet ID 0 names no sheet: nothing is copied, and the sheet in use stays.
    if (entry.id == 0 || entry.id == ahead->heldId) {
        *sheet = entry.id == 0 ? nullptr : ahead->held;
        return true;
    }
    if (std::find(ahead->replaced.begin(), ahead->replaced.end(), entry.id) != ahead->replaced.end()) {
        return false;
    }
    *sheet = FindSheet(&ahead->sheets->kept, entry.id);
    if (*sheet == nullptr) {
        DecodeSheetFileAhead(ahead->sheets, entry.id);
        return false;
    }
    return true;
}

// Takes the next record into *batch when its turn can do without the phase:
// false, with the reading stopped there, when it cannot.
bool TakeNextFrame(FramesAhead* ahead, std::vector<FrameToCut>* batch, int64_t* pixels)
{
    ImagesReader next = ahead->reader;
    FrameRecord record;
    TableFault fault;
    if (!NextFrameRecord(&next, &record, &fault)) {
        ahead->stopped = true;
        ahead->stoppedAt = kNowhere;
        return false;
    }
    if (record.startsEntry) {
        ahead->heldId = 0;
        ahead->held.reset();
    }
    auto found = ahead->names.find(record.name);
    std::shared_ptr<const FBitmap> sheet;
    // The name is followed by its NUL in the table.
    if (record.fault.reason != nullptr || found == ahead->names.end() ||
        !IsAcceptableImageSize(record.width, record.height) || !IsSafeOutputName(record.name.data()) ||
        !SheetAtTurn(ahead, *found->second, &sheet)) {
        ahead->stopped = true;
        ahead->stoppedAt = record.offset;
        return false;
    }
    if (found->second->id != 0) {
        ahead->heldId = found->second->id;
        ahead->held = sheet;
    }
    uint32_t replaced = 0;
    if (SheetNamedBy(record.name, &replaced)) {
        ahead->replaced.push_back(replaced);
    }
    *pixels += int64_t{record.width} * record.height;
    batch->push_back(FrameToCut{record, std::move(sheet)});
    ahead->reader = next;
    return true;
}

std::vector<PreparedFrame> CutAndEncode(const std::vector<FrameToCut>& batch)
{
    std::vector<PreparedFrame> prepared(batch.size());
    for (size_t i = 0; i < batch.size(); ++i) {
        prepared[i].offset = batch[i].record.offset;
        prepared[i].sheet = batch[i].sheet;
        prepared[i].frame = CutFrame(batch[i].record, batch[i].sheet.get());
        if (prepared[i].frame->pixels != nullptr) {
            prepared[i].jpeg = EncodeJpeg(*prepared[i].frame);
            prepared[i].bmp = LayOutBmpFile(*prepared[i].frame);
            if (prepared[i].bmp.data != nullptr) {
                prepared[i].frame.reset();
            }
        }
    }
    return prepared;
}

}  // namespace

NameIndex IndexNames(const IndexTable& table)
{
    NameIndex names;
    names.reserve(table.size());
    for (const IndexEntry& entry : table) {
        names.try_emplace(entry.name, &entry);
    }
    return names;
}

std::unique_ptr<FBitmap> CutFrame(const FrameRecord& record, const FBitmap* sheet)
{
    auto frame = std::make_unique<FBitmap>(record.width, record.height);
    if (frame->pixels != nullptr && sheet != nullptr && sheet->pixels != nullptr) {
        CutPieces(record, reinterpret_cast<const unsigned char*>(sheet->pixels.get()), sheet->width,
                  sheet->height, reinterpret_cast<unsigned char*>(frame->pixels.get()));
    }
    return frame;
}

FramesAhead::~FramesAhead()
{
    for (WorkerJob<std::vector<PreparedFrame>>& batch : batches) {
        AbandonJob(&batch);
    }
}

void ReadAhead(FramesAhead* ahead, const ImagesReader& reader, uint32_t heldId,
               const std::shared_ptr<const FBitmap>& held)
{
    // Once the phase has passed the record where the reading stopped, every
    // frame read ahead before it has had its turn: the reading goes on from
    // the phase's place.
    if (!ahead->started || (ahead->stopped && ahead->stoppedAt != kNowhere && reader.cursor.offset > ahead->stoppedAt)) {
        ahead->started = true;
        ahead->stopped = false;
        ahead->reader = reader;
        ahead->heldId = heldId;
        ahead->held = held;
        ahead->replaced.clear();
    }
    while (!ahead->stopped && ahead->batches.size() < kBatchesAhead) {
        std::vector<FrameToCut> batch;
        int64_t pixels = 0;
        while (batch.size() < kMaxBatchFrames && pixels < kMaxBatchPixels && TakeNextFrame(ahead, &batch, &pixels)) {
        }
        if (batch.empty()) {
            return;
        }
        ahead->batchStarts.push_back(batch.front().record.offset);
        ahead->batches.push_back(
            RunOnWorker(ahead->worker, [batch = std::move(batch)] { return CutAndEncode(batch); }));
    }
}

PreparedFrame TakePreparedFrame(FramesAhead* ahead, size_t offset)
{
    if (ahead->ready.empty() && !ahead->batches.empty() && ahead->batchStarts.front() == offset) {
        std::vector<PreparedFrame> frames = TakeJobResult(&ahead->batches.front());
        ahead->batches.pop_front();
        ahead->batchStarts.pop_front();
        ahead->ready.assign(std::make_move_iterator(frames.begin()), std::make_move_iterator(frames.end()));
    }
    if (ahead->ready.empty() || ahead->ready.front().offset != offset) {
        return PreparedFrame();
    }
    PreparedFrame frame = std::move(ahead->ready.front());
    ahead->ready.pop_front();
    return frame;
}
