/*
 * Runs the two ways an import can end: writing the new container, or only making each change's
 * data to print the plan. Both get the data from MakeChangeData in index order, so the plan lines
 * and counts come about the same way. When writing, the output's name is given only after the
 * temporary file has passed its check, and any failure after its creation removes it.
 */
#include "import/output/checked_write.h"

#include "common/path_parts.h"
#include "platform/files.h"
#include "platform/memory.h"

namespace {

std::string Directory(const std::string& path)
{
    return LastSeparator(path) == std::string::npos ? std::string(".") : std::string(ParentPath(path));
}

std::string BaseName(const std::string& path)
{
    return std::string(LastPathPart(path));
}

}  // namespace

bool WriteCheckedContainer(ImportContext* context, std::vector<RecordChange>* changes, ChangeMaker* maker,
                           std::string* error)
{
    const std::string& output = context->output;
    // out/box.dat gives out/.box.dat.XXXXXX; the shared directory lets the last step be a rename.
    std::string temporary = Directory(output) + "/." + BaseName(output) + ".XXXXXX";
    if (!CreateEmptyTemporaryFile(&temporary)) {
        *error = "cannot create a file in " + Directory(output);
        return false;
    }
    const auto makeData = [maker](size_t i, RecordChange* change, std::string* why) {
        return MakeChangeData(maker, i, change, why);
    };
    bool done = WriteNewContainer(context->container, changes, temporary, makeData, error);
    // The sheets' buffers are done with: they go back rather than stay beside
    // the check's.
    ReturnFreedMemory();
    // Skipped when writing failed, so *error keeps the first cause.
    done = done && CheckNewContainer(context->container, *changes, temporary, context->input->pool, error);
    if (done) {
        done = context->options.force ? ReplaceOwnFileWith(temporary.c_str(), output.c_str())
                                      : MoveOwnFileNoReplace(temporary.c_str(), output.c_str());
        if (!done) {
            *error = "cannot give the new container its name " + output;
        }
    }
    if (!done) {
        RemoveFile(temporary.c_str());
    }
    return done;
}

bool MeasureChanges(std::vector<RecordChange>* changes, ChangeMaker* maker, std::string* error)
{
    for (size_t i = 0; i < changes->size(); ++i) {
        if (!MakeChangeData(maker, i, &(*changes)[i], error)) {
            return false;
        }
        // Swapping with an empty vector gives the memory back, where clear() would keep the
        // capacity for every change.
        std::vector<unsigned char>().swap((*changes)[i].data);
    }
    return true;
}
