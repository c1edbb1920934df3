#include "import/input/import_inputs.h"

#include <map>
#include <utility>

#include "container/container_hash.h"
#include "export_dir/paths.h"
#include "frames/option_tables.h"
#include "frontend/problem_line.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "codec/pixel_limits.h"

namespace {

RunEnd Refused(const std::string& item, const std::string& why)
{
    return RunEndsWith(FailRun(kImportProgram, item, why));
}

// The manifest read whole, made by an export of this container that kept
// the frames' transparency.
RunEnd ReadManifest(ImportContext* context)
{
    const ImportOptions& options = context->options;
    std::string error;
    const ManifestStatus status =
        ReadExportManifest(options.exportDir + "/" + kManifestFile, &context->manifest, &error);
    // The parse of a large manifest leaves many megabytes free: they go
    // back rather than stay beside the sheets' buffers.
    ReturnFreedMemory();
    if (status != ManifestStatus::kRead) {
        return Refused(options.exportDir, error);
    }
    if (context->manifest.opaque) {
        return Refused(options.exportDir,
                       "it was made with --opaque: its frames lost their transparency and cannot go back");
    }
    if (context->manifest.containerSize != context->container.bytes.size ||
        context->manifest.containerHash != HashContainer(context->container)) {
        return Refused(options.exportDir, "it was exported from another container than " + options.container);
    }
    return RunGoesOn();
}

}  // namespace

RunEnd OpenInputs(ImportContext* context)
{
    const ImportOptions& options = context->options;
    std::string error;
    if (!OpenContainerInput(options.container, &context->container, &error)) {
        return Refused(options.container, error);
    }
    // The record scan touched a page of every record.
    ReleaseContainerBytes(context->container);
    if (IsProtectedFile(context->output.c_str())) {
        return Refused(context->output, "that is the container itself, which is never written");
    }
    if (!options.dryRun && !options.force && PathMayExist(context->output.c_str())) {
        return Refused(context->output, "it exists (--force replaces it)");
    }
    return ReadManifest(context);
}

RunEnd PlanExportedFrames(ImportContext* context, WorkerPool* pool)
{
    // The plan's own problems are the export's to report, not the import's.
    std::vector<Problem> ignored;
    context->plan = ReadFramePlan(FindTables(context->container), kMaxImagePixels, &context->index, &ignored,
                                  &context->container);
    ReleaseContainerBytes(context->container);
    // Memory in step with the frames, held for the rest of the run: the plan
    // no larger than it is, and the index table, only needed to make it,
    // let go.
    context->plan.shrink_to_fit();
    IndexTable().swap(context->index);
    ReturnFreedMemory();
    context->input = std::make_unique<ImportInput>(
        ImportInput{context->container, context->options.exportDir, context->manifest, {}, {}, pool});
    std::map<std::pair<uint32_t, uint32_t>, const PlannedFrame*> byPlace;
    for (const PlannedFrame& frame : context->plan) {
        byPlace[{frame.animation, frame.number}] = &frame;
    }
    for (const ExportedFrame& frame : context->manifest.frames) {
        const auto found = byPlace.find({frame.animation, frame.number});
        if (found == byPlace.end() || found->second->record.name != frame.name ||
            found->second->record.width != static_cast<int32_t>(frame.width) ||
            found->second->record.height != static_cast<int32_t>(frame.height)) {
            return Refused(context->options.exportDir,
                           "its manifest.json does not match the frames of " + context->options.container);
        }
        if (context->input->planned.emplace(found->first, found->second).second) {
            context->input->bySheet[found->second->sheetId].push_back(found->second);
        }
    }
    return RunGoesOn();
}
