/*
 * Decides by decoded pixels whether frames and sheets differ. GroupPairs gathers the frame pairs
 * by their old and new sheet IDs, RunGroup handles one group as one worker job, and
 * ComparePixelsOf puts the verdicts back in the order of the pairs. Each job tries the cheap
 * proofs of equality first and cuts frames out of the sheets only when these fail. Workers share
 * the two sheet caches; answers from SameRecordBytes are gathered before the jobs start.
 */
#include "diff/pixel_work.h"

#include <cstring>
#include <map>
#include <memory>
#include <utility>

#include "platform/job_window.h"
#include "cache/sheet_cache.h"

namespace {

// Decoded sheets of both sides, shared by the workers.
struct SheetsOfSides {
    const DiffSide& before;
    const DiffSide& after;
    // A sheet serves the frames of one job, mostly: few are kept beyond it.
    SheetCache<Sheet> oldCache{int64_t{16} << 20};
    // The caches are keyed by record ID alone, and one ID may hold different sheets on the two
    // sides, so each side has its own.
    SheetCache<Sheet> newCache{int64_t{16} << 20};
};

// The sheet of record `id`: null for no sheet (ID 0 or no such record), one
// with an error when it does not decode.
std::shared_ptr<const Sheet> SheetOf(SheetsOfSides* sheets, bool newSide, uint32_t id)
{
    const DiffSide& side = newSide ? sheets->after : sheets->before;
    if (id == 0 || !HasRecord(side, id)) {
        return nullptr;
    }
    return GetSheet(newSide ? &sheets->newCache : &sheets->oldCache, id, [&side, id] {
        auto sheet = std::make_shared<Sheet>();
        RecordData record;
        FindRecordData(side.input, id, &record);
        std::string error;
        if (!DecodeSheet(record.data, record.size, sheet.get(), &error)) {
            *sheet = Sheet{};
            // A failed decode leaves an empty sheet carrying only the error, so no half-written
            // pixels remain and callers can tell it from the null of a missing sheet.
            sheet->error = error;
        }
        // The record's bytes are needed only for decoding; they are released whether or not it
        // worked.
        ReleaseRecordData(side.input, record);
        return std::shared_ptr<const Sheet>(std::move(sheet));
    });
}

bool SamePieces(const FrameRecord& a, const FrameRecord& b)
{
    if (a.width != b.width || a.height != b.height || a.pieceCount != b.pieceCount) {
        return false;
    }
    // The counts are equal by now, so one length fits both arrays; with no pieces the pointers are
    // not touched.
    return a.pieceCount <= 0 ||
           std::memcmp(a.pieces, b.pieces, static_cast<size_t>(a.pieceCount) * kPieceRecordSize) == 0;
}

bool SamePictures(const Sheet* a, const Sheet* b)
{
    // Two missing sheets count as the same picture, a missing one and a present one do not.
    if (a == nullptr || b == nullptr) {
        return a == b;
    }
    return a->width == b->width && a->height == b->height && a->rgba == b->rgba;
}

// One job: the pairs that share a sheet pair, and the sheet comparison when
// the two are one ID.
struct Group {
    uint32_t oldId = 0;
    uint32_t newId = 0;
    bool comparesSheet = false;
    bool sameBytes = false;  // the two sheets hold the same bytes
    // Indexes into the caller's list of pairs; GroupResult::frames holds one verdict for each, in
    // the same order.
    std::vector<size_t> pairs;
};

struct GroupResult {
    std::vector<FrameVerdict> frames;
    SheetVerdict sheet;
    std::vector<SheetProblem> problems;
};

void NoteUndecoded(const Sheet* sheet, uint32_t id, bool newSide, GroupResult* result)
{
    if (sheet != nullptr && !sheet->error.empty()) {
        result->problems.push_back(SheetProblem{id, newSide, sheet->error});
    }
}

bool Decoded(const Sheet* sheet)
{
    // A missing sheet counts as decoded: its frames can still be compared, while a sheet with an
    // error makes the whole group unusable.
    return sheet == nullptr || sheet->error.empty();
}

SheetVerdict CompareSheets(uint32_t id, const Sheet& a, const Sheet& b)
{
    SheetVerdict verdict{id, true, a.width, a.height, b.width, b.height, {}};
    // With different sizes diff stays at count 0, so a reader must look at the four dimensions as
    // well before calling the sheets equal.
    if (a.width == b.width && a.height == b.height) {
        verdict.diff = ComparePixels(a.rgba.data(), b.rgba.data(), a.width, a.height);
    }
    return verdict;
}

// True when every sheet pixel that the record's pieces copy is the same in
// both sheets, of one size: the frame cut from either is the same.
bool SameUnderPieces(const FrameRecord& record, const Sheet& a, const Sheet& b)
{
    if (a.width != b.width || a.height != b.height) {
        return false;
    }
    bool same = true;
    ForEachPieceRect(record, a.width, a.height, [&](const PieceRect& rect) {
        for (int64_t row = 0; same && row < rect.rows; ++row) {
            // Byte offset of the rectangle's row in the sheet: with width 100, sourceX 10, sourceY
            // 5 and row 2 it is (7 * 100 + 10) * 4 = 2840.
            const size_t at = static_cast<size_t>(((rect.sourceY + row) * a.width + rect.sourceX) * 4);
            same = std::memcmp(&a.rgba[at], &b.rgba[at], static_cast<size_t>(rect.columns) * 4) == 0;
        }
    });
    return same;
}

FrameVerdict CompareFrame(const FramePair& pair, const Sheet* a, const Sheet* b, bool samePictures,
                          bool keepPictures)
{
    FrameVerdict verdict;
    verdict.compared = true;
    const FrameRecord& ra = pair.before->record;
    const FrameRecord& rb = pair.after->record;
    // Equal pieces give equal frames if the whole sheets match or at least the pixels under the
    // pieces do. The verdict returned then says same size and no changed pixels, without cutting
    // either frame.
    if (SamePieces(ra, rb) && (samePictures || (a != nullptr && b != nullptr && SameUnderPieces(ra, *a, *b)))) {
        return verdict;
    }
    std::vector<unsigned char> pa = CutFrameRgba(ra, a);
    std::vector<unsigned char> pb = CutFrameRgba(rb, b);
    verdict.sameSize = ra.width == rb.width && ra.height == rb.height;
    if (verdict.sameSize) {
        verdict.diff = ComparePixels(pa.data(), pb.data(), ra.width, ra.height);
    }
    // Equal frames drop their pixels here, so kept pictures take memory only for frames that
    // differ.
    if (keepPictures && (!verdict.sameSize || verdict.diff.count > 0)) {
        verdict.beforePixels = std::move(pa);
        verdict.afterPixels = std::move(pb);
    }
    return verdict;
}

GroupResult RunGroup(SheetsOfSides* sheets, const Group& group, const std::vector<FramePair>& pairs,
                     bool keepPictures)
{
    GroupResult result;
    const std::shared_ptr<const Sheet> a = SheetOf(sheets, false, group.oldId);
    // The same bytes on both sides: one decode serves both.
    const bool sameBytes = group.sameBytes;
    const std::shared_ptr<const Sheet> b = sameBytes ? a : SheetOf(sheets, true, group.newId);
    NoteUndecoded(a.get(), group.oldId, false, &result);
    NoteUndecoded(b.get(), group.newId, true, &result);
    const bool usable = Decoded(a.get()) && Decoded(b.get());
    if (group.comparesSheet && usable && a != nullptr && b != nullptr) {
        result.sheet = CompareSheets(group.oldId, *a, *b);
    }
    // Worked out once for the group, so that whole sheets are not compared again for each frame.
    const bool samePictures = usable && (sameBytes || SamePictures(a.get(), b.get()));
    for (const size_t index : group.pairs) {
        // An unusable group still gets a verdict for each pair, with compared false, to keep the
        // positions aligned with group.pairs.
        result.frames.push_back(usable ? CompareFrame(pairs[index], a.get(), b.get(), samePictures, keepPictures)
                                       : FrameVerdict{});
    }
    return result;
}

std::vector<Group> GroupPairs(const DiffSide& before, const DiffSide& after, const std::vector<FramePair>& pairs,
                              const std::vector<uint32_t>& sheetIds)
{
    std::vector<Group> groups;
    // Holds positions rather than pointers, because groups may move its elements when it grows.
    // For the same reason the reference from groupOf is good only until the next call.
    std::map<std::pair<uint32_t, uint32_t>, size_t> byIds;
    auto groupOf = [&](uint32_t oldId, uint32_t newId) -> Group& {
        const auto [it, fresh] = byIds.emplace(std::make_pair(oldId, newId), groups.size());
        if (fresh) {
            // SameRecordBytes writes to a cache without a lock, so it is asked here on the calling
            // thread; the workers read the stored flag.
            groups.push_back(Group{oldId, newId, false, oldId != 0 && SameRecordBytes(before, oldId, after, newId), {}});
        }
        return groups[it->second];
    };
    // The sheets come first so that their groups, and with them results.sheets, follow the order
    // of sheetIds. Frames cut from such a sheet on both sides then join its group.
    for (const uint32_t id : sheetIds) {
        groupOf(id, id).comparesSheet = true;
    }
    for (size_t i = 0; i < pairs.size(); ++i) {
        groupOf(pairs[i].before->sheetId, pairs[i].after->sheetId).pairs.push_back(i);
    }
    return groups;
}

}  // namespace

bool SameWithoutPixels(const DiffSide& before, const DiffSide& after, const FramePair& pair)
{
    if (!SamePieces(pair.before->record, pair.after->record)) {
        return false;
    }
    const uint32_t oldId = pair.before->sheetId;
    const uint32_t newId = pair.after->sheetId;
    const bool oldNone = oldId == 0 || !HasRecord(before, oldId);
    const bool newNone = newId == 0 || !HasRecord(after, newId);
    // SameRecordBytes is false when a record is missing, so two frames without sheets need their
    // own test: their equal pieces are enough.
    return (oldNone && newNone) || SameRecordBytes(before, oldId, after, newId);
}

PixelResults ComparePixelsOf(const DiffSide& before, const DiffSide& after, const std::vector<FramePair>& pairs,
                             const std::vector<uint32_t>& sheetIds, bool keepPictures, WorkerPool* pool)
{
    SheetsOfSides sheets{before, after};
    const std::vector<Group> groups = GroupPairs(before, after, pairs, sheetIds);
    PixelResults results;
    // Sized beforehand, because groups fill positions out of order: if group 0 holds pairs 0 and
    // 3, its second verdict goes to position 3.
    results.frames.resize(pairs.size());
    RunJobsInOrder(
        pool, groups.size(),
        [&sheets, &groups, &pairs, keepPictures](size_t i) { return RunGroup(&sheets, groups[i], pairs, keepPictures); },
        [&groups, &results](size_t i, GroupResult result) {
            for (size_t k = 0; k < groups[i].pairs.size(); ++k) {
                results.frames[groups[i].pairs[k]] = std::move(result.frames[k]);
            }
            if (groups[i].comparesSheet) {
                // A sheet that did not decode leaves a default verdict; setting the ID here still
                // tells which sheet it was.
                result.sheet.id = groups[i].oldId;
                results.sheets.push_back(result.sheet);
            }
            results.problems.insert(results.problems.end(), result.problems.begin(), result.problems.end());
        });
    return results;
}
