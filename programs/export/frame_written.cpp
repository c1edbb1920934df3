/*
 * Commits a worker's result to the output directory and then to the manifest maps in the context.
 * Each failed check adds a problem and returns false, so a frame gets its manifest entry only
 * after its file is written. Entries are appended in call order, and the maps are changed without
 * a lock here.
 */
#include "export/frame_written.h"

#include <string>
#include <utility>

bool WriteFrame(ExportContext* context, const PlannedFrame& frame, const FrameResult& result,
                std::set<uint32_t>* sheetsReported)
{
    const std::string what = "frame " + std::string(frame.record.name);
    // Stepped before the checks, so that frames left out count as progress too.
    StepProgressLine(&context->progress);
    if (result.sheetMissing) {
        // Looked up with find, since indexing would add a manifest entry for a sheet that is not
        // listed.
        const auto listed = context->sheets.find(frame.sheetId);
        if (listed != context->sheets.end()) {
            listed->second.refused = true;
        }
        // insert reports true only for a new ID: three frames on one bad sheet give one sheet
        // problem and three frame problems.
        if (sheetsReported->insert(frame.sheetId).second) {
            AddProblem(&context->problems, "sheet " + HexName(frame.sheetId), result.sheetError);
        }
        AddProblem(&context->problems, what,
                   "left out: its sheet " + HexName(frame.sheetId) + " is missing or cannot be decoded");
        return false;
    }
    if (!result.encoded) {
        AddProblem(&context->problems, what, "left out: the PNG encoder failed");
        return false;
    }
    const std::string file = FrameFile(frame.animation, frame.number);
    std::string error;
    if (!EnsureDirectory(&context->dir, HexName(frame.animation))) {
        AddProblem(&context->problems, what, "cannot make the directory " + HexName(frame.animation));
        return false;
    }
    if (!WriteOutputFile(context->dir, file, result.png.data(), result.png.size(), &error)) {
        AddProblem(&context->problems, what, file + ": " + error);
        return false;
    }
    if (frame.sheetId != 0) {
        // Indexing creates the entry if it is absent; later frames of the same sheet find it and
        // set its fields again.
        ManifestSheet& sheet = context->sheets[frame.sheetId];
        sheet.id = frame.sheetId;
        sheet.sized = true;
        sheet.width = result.sheetWidth;
        sheet.height = result.sheetHeight;
    }
    // The first frame written for an animation may create its entry here, so the number is set
    // each time.
    ManifestAnimation& animation = context->animations[frame.animation];
    animation.number = frame.animation;
    ManifestFrame entry;
    entry.number = frame.number;
    entry.name = std::string(frame.record.name);
    entry.width = static_cast<uint32_t>(frame.record.width);
    entry.height = static_cast<uint32_t>(frame.record.height);
    entry.sheet = frame.sheetId;
    entry.pieces = frame.record.pieceCount;
    entry.rgbaHash = result.rgbaHash;
    entry.pngHash = result.pngHash;
    animation.frames.push_back(std::move(entry));
    return true;
}
