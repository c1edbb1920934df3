#include "extractor/frames/frames_ahead.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "extractor/frames/store_frame.h"

namespace {

// The frames of a batch, and how many batches are under way at once.
constexpr BatchLimits kBatchLimits{32, int64_t{1} << 20};
constexpr size_t kBatchesAhead = 2;

constexpr size_t kNowhere = std::numeric_limits<size_t>::max();

struct FrameToCut {
    FrameRecord record;
    std::shared_ptr<const FBitmap> sheet;
};

// The sheet that the frame of `entry` will be cut from at its turn, as the
// reading ahead knows it; false when its turn must load a sheet.
bool SheetAtTurn(FramesAhead* ahead, uint32_t id, std::shared_ptr<const FBitmap>* sheet)
{
    // Sheet ID 0 names no sheet: nothing is copied, and the sheet in use stays.
    if (id == 0 || id == ahead->currentSheetId) {
        *sheet = id == 0 ? nullptr : ahead->currentSheet;
        return true;
    }
    if (std::find(ahead->replaced.begin(), ahead->replaced.end(), id) != ahead->replaced.end()) {
        return false;
    }
    *sheet = FindSheet(&ahead->sheets->kept, id);
    if (*sheet == nullptr) {
        DecodeSheetFileAhead(ahead->sheets, id);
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
        ahead->currentSheetId = 0;
        ahead->currentSheet.reset();
    }
    const TurnNeeds needs = DecideTurn(record, ahead->names);
    std::shared_ptr<const FBitmap> sheet;
    if (!MayPrepareAhead(needs) || !SheetAtTurn(ahead, needs.sheetId, &sheet)) {
        ahead->stopped = true;
        ahead->stoppedAt = record.offset;
        return false;
    }
    if (needs.sheetId != 0) {
        ahead->currentSheetId = needs.sheetId;
        ahead->currentSheet = sheet;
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

std::unique_ptr<FBitmap> CutFrame(const FrameRecord& record, const FBitmap* sheet)
{
    auto frame = std::make_unique<FBitmap>(record.width, record.height);
    if (frame->pixels != nullptr && sheet != nullptr && sheet->pixels != nullptr) {
        CutPieces(record, reinterpret_cast<const unsigned char*>(sheet->pixels.get()), sheet->width,
                  sheet->height, reinterpret_cast<unsigned char*>(frame->pixels.get()));
    }
    return frame;
}

void ReadAhead(FramesAhead* ahead, const ImagesReader& reader, uint32_t currentSheetId,
               const std::shared_ptr<const FBitmap>& currentSheet)
{
    // Once the phase has passed the record where the reading stopped, every
    // frame read ahead before it has had its turn: the reading goes on from
    // the phase's place.
    if (!ahead->started || (ahead->stopped && ahead->stoppedAt != kNowhere && reader.cursor.offset > ahead->stoppedAt)) {
        ahead->started = true;
        ahead->stopped = false;
        ahead->reader = reader;
        ahead->currentSheetId = currentSheetId;
        ahead->currentSheet = currentSheet;
        ahead->replaced.clear();
    }
    while (!ahead->stopped && ahead->batches.jobs.size() < kBatchesAhead) {
        std::vector<FrameToCut> batch;
        int64_t pixels = 0;
        while (!BatchIsFull(kBatchLimits, batch.size(), pixels) && TakeNextFrame(ahead, &batch, &pixels)) {
        }
        if (batch.empty()) {
            return;
        }
        const size_t start = batch.front().record.offset;
        StartBatch(&ahead->batches, ahead->worker, start,
                   [batch = std::move(batch)] { return CutAndEncode(batch); });
    }
}

PreparedFrame TakePreparedFrame(FramesAhead* ahead, size_t offset)
{
    if (ahead->ready.empty() && !ahead->batches.jobs.empty() && ahead->batches.starts.front() == offset) {
        size_t start = 0;
        std::vector<PreparedFrame> frames = TakeFirstBatch(&ahead->batches, &start);
        ahead->ready.assign(std::make_move_iterator(frames.begin()), std::make_move_iterator(frames.end()));
    }
    if (ahead->ready.empty() || ahead->ready.front().offset != offset) {
        return PreparedFrame();
    }
    PreparedFrame frame = std::move(ahead->ready.front());
    ahead->ready.pop_front();
    return frame;
}
