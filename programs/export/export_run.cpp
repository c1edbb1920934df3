/*
 * Runs the export of one container from opening it to its manifest, or prints a table of its
 * animations. Both ways read the same frame plan. The export passes one context through its steps:
 * frames, then animations, then Godot resources, and the page and manifest last, because they
 * report what the earlier steps recorded there. A container or directory that cannot be opened
 * ends the run through FailRun, while later problems are collected and turn the result from 0 into
 * 2.
 */
#include "export/export_run.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

#include "codec/png_decode.h"
#include "common/le.h"
#include "common/path_parts.h"
#include "container/container_hash.h"
#include "export_dir/paths.h"
#include "export/anim_export.h"
#include "export/frame_export.h"
#include "export/godot_export.h"
#include "export/output/entries.h"
#include "export/output/export_page.h"
#include "frames/option_tables.h"
#include "frontend/problem_line.h"

namespace {

// The name of the container file without its directory.
std::string BaseName(const std::string& path)
{
    return std::string(LastPathPart(path));
}

// The plan has one entry per frame, so the set keeps each animation's number once.
size_t AnimationCount(const std::vector<PlannedFrame>& plan)
{
    std::set<uint32_t> animations;
    for (const PlannedFrame& frame : plan) {
        animations.insert(frame.animation);
    }
    return animations.size();
}

// The page and manifest.json of an export whose files are written.
void WriteManifest(const std::string& container, const GodotWritten& godot, ExportContext* context)
{
    const ContainerInput& input = context->input;
    const OutputDir& dir = context->dir;
    const ExportSettings& settings = context->settings;
    ExportProblems& problems = context->problems;
    std::string error;
    Manifest manifest;
    manifest.container = BaseName(container);
    manifest.program = settings.program;
    manifest.fps = settings.fps;
    manifest.containerSize = input.bytes.size;
    manifest.containerHash = HashContainer(input);
    manifest.opaque = settings.opaque;
    manifest.godot = godot.godot;
    manifest.godot3 = godot.godot3;
    for (auto& [id, sheet] : context->sheets) {
        RecordData record;
        // Only a stored sheet that was neither sized nor refused earlier has its size read here.
        // If that fails, the sheet is still listed, unsized, and no problem is added.
        if (!sheet.sized && !sheet.refused && sheet.stored && FindRecordData(input, id, &record) &&
            ReadPngSize(record.data, record.size, &sheet.width, &sheet.height, &error)) {
            sheet.sized = true;
        }
        manifest.sheets.push_back(sheet);
    }
    for (auto& [number, animation] : context->animations) {
        // Moved out, not copied, so the context's animations are spent afterwards and nothing that
        // needs them may run later.
        manifest.animations.push_back(std::move(animation));
    }
    manifest.problems = problems.list;
    // The page comes first, so that the manifest names a page it could not write.
    if (!WriteExportPage(dir, manifest, &error)) {
        AddProblem(&problems, kExportPageFile, error);
        // The manifest holds a copy of the list, taken before the page was tried, so it is taken
        // again to include this problem.
        manifest.problems = problems.list;
    }
    const std::string json = ManifestJson(manifest);
    if (!WriteOutputFile(dir, kManifestFile, reinterpret_cast<const unsigned char*>(json.data()), json.size(),
                         &error)) {
        // Too late for the manifest itself; this problem shows in the run's result.
        AddProblem(&problems, kManifestFile, error);
    }
}

}  // namespace

int ExportContainer(const std::string& container, const std::string& outDir, const ExportSettings& settings,
                    WorkerPool* pool)
{
    ContainerInput input;
    std::string error;
    if (!OpenContainerInput(container, &input, &error)) {
        return FailRun("morvane-export", container, error);
    }
    // Opened only after the container, so that an input that cannot be read fails before the
    // output directory is touched.
    OutputDir dir;
    if (!OpenOutputDir(outDir, settings.force, &dir, &error)) {
        return FailRun("morvane-export", container, error);
    }
    // The total is 0 until the plan has been read; the callback below sets it.
    ProgressLine progress =
        StartProgressLine(settings.progressLine, 0, "frames and animations", ProgressTime::kShown);
    ExportProblems problems{container, &progress, {}};
    // The context refers to these locals instead of owning them, so they are declared before it
    // and outlive it.
    ExportContext context{input, dir, settings, pool, problems, progress, {}, {}, {}, {}};

    const OptionTables tables = FindTables(input);
    // Declared outside the block because ExportFrames fills it and ExportAnimations takes it up
    // after the plan is gone.
    AnimationsUnderWay animations;
    {
        // The plan and the index go once the frames are written.  The plan's
        // problems come after the directory's files, which are written while
        // the first frames are made.
        IndexTable index;
        std::vector<Problem> planProblems;
        const std::vector<PlannedFrame> plan =
            ReadFramePlan(tables, settings.maxPixels, &index, &planProblems, &input);
        context.frameTable = tables.images;
        RecordSheets sheets(input, settings.sheetBudget);
        // The callback captures by reference, the plan and its problems among them, so it must not
        // be called once this block has ended.
        ExportFrames(&context, plan, &sheets, &animations, [&] {
            WriteEntries(&context);
            // The tables were read whole; what the frames still need of them
            // comes back page by page, and -IMAGES.OPT goes again as its
            // frames are written.
            for (const RecordData* table : {&tables.index, &tables.anims, &tables.images}) {
                ReleaseRecordData(input, *table);
            }
            AddCollectedProblems(&problems, planProblems);
            // One step per frame, and one per animation if animation files are wanted: 120 frames
            // in 8 animations make 128 steps, or 120 without those files.
            progress.total = plan.size() + (AnimationFilesWanted(settings) ? AnimationCount(plan) : 0);
        });
    }
    ExportAnimations(&context, &animations);
    const GodotWritten godot = ExportGodotResources(&context);
    ClearProgressLine(&progress);
    WriteManifest(container, godot, &context);
    return problems.list.empty() ? 0 : 2;
}

int ListContainer(const std::string& container, const ExportSettings& settings)
{
    ContainerInput input;
    std::string error;
    if (!OpenContainerInput(container, &input, &error)) {
        return FailRun("morvane-export", container, error);
    }
    // Listing has no progress line, hence the null.
    ExportProblems problems{container, nullptr, {}};
    IndexTable index;
    std::vector<Problem> planProblems;
    const std::vector<PlannedFrame> plan =
        ReadFramePlan(FindTables(input), settings.maxPixels, &index, &planProblems, &input);
    AddCollectedProblems(&problems, planProblems);
    struct Listed {
        const PlannedFrame* first = nullptr;  // of the lowest number
        size_t frames = 0;
        int32_t width = 0;
        int32_t height = 0;
    };
    std::map<uint32_t, Listed> animations;
    for (const PlannedFrame& frame : plan) {
        Listed& listed = animations[frame.animation];
        // The name listed is that of the lowest-numbered frame, whatever the plan's order; of
        // equal numbers the first met stays. The pointer leads into plan, which must stay
        // unchanged until the table is printed.
        if (listed.first == nullptr || frame.number < listed.first->number) {
            listed.first = &frame;
        }
        ++listed.frames;
        // Width and height grow separately, so the size may be no single frame's: 40x10 and 20x30
        // are listed as 40x30.
        listed.width = std::max(listed.width, frame.record.width);
        listed.height = std::max(listed.height, frame.record.height);
    }
    for (const auto& [number, listed] : animations) {
        // The precision gives the name's length, so it needs no terminating null. An entry exists
        // only once a frame has been met, so first is not null here.
        std::printf("%08x\t%.*s\t%zu\t%dx%d\n", number, static_cast<int>(listed.first->record.name.size()),
                    listed.first->record.name.data(), listed.frames, listed.width, listed.height);
    }
    return problems.list.empty() ? 0 : 2;
}
