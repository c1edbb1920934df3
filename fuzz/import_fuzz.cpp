// A container and an edited export in: the input's first four bytes give the
// container's length, the container follows, and the rest edits its export
// (frames changed pixel by pixel, files replaced, cut short or added under
// files/), which is then imported into a new container, with --keep-going
// on inputs of odd length.  The container must come out intact and nothing
// beside the working directory may change.  Run with -close_fd_mask=3 to
// keep the plan and the problem lines off the console.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "codec/png_decode.h"
#include "codec/png_encode.h"
#include "common/le.h"
#include "export/export_run.h"
#include "import/import_input.h"
#include "import/import_run.h"
#include "platform/files.h"
#include "support/export_settings.h"
#include "support/sandbox.h"

namespace {

constexpr char kContainerName[] = "container.dat";
constexpr size_t kMaxEdits = 16;

Sandbox g_sandbox;

ExportSettings AtlasExport(size_t size)
{
    return CappedExportSettings(
        {"--no-animations", "--aseprite", "-q", "--atlas-layout", size % 4 >= 2 ? "hash" : "array", kContainerName});
}

void ListFiles(const std::string& dir, std::vector<std::string>* files)
{
    std::vector<std::string> names;
    ListDirectoryNames(dir.c_str(), &names);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        const std::string path = dir + "/" + name;
        if (IsDirectoryPath(path.c_str())) {
            ListFiles(path, files);
        } else {
            files->push_back(path);
        }
    }
}

void WriteFile(const std::string& path, const unsigned char* data, size_t size)
{
    if (FILE* file = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
}

// One pixel byte of a picture changed, the picture written again as a PNG.
void EditPicture(const std::string& path, unsigned at, unsigned char value)
{
    std::vector<unsigned char> bytes;
    PngPicture picture;
    std::string error;
    if (!ReadWholeFile(path, &bytes) || !DecodePngRgba(bytes.data(), bytes.size(), &picture, &error) ||
        picture.rgba.empty()) {
        return;
    }
    picture.rgba[at % picture.rgba.size()] = value;
    std::vector<unsigned char> png;
    if (EncodePngFrame(picture.rgba.data(), picture.width, picture.height, 4, &png)) {
        WriteFile(path, png.data(), png.size());
    }
}

// Each edit: an operation, a file, a place and a value, and for a replaced
// file up to `value` bytes of its new content.
void EditExport(const uint8_t* data, size_t size)
{
    std::vector<std::string> files;
    ListFiles("exp", &files);
    size_t at = 0;
    for (size_t done = 0; at + 4 <= size && done < kMaxEdits && !files.empty(); ++done) {
        const uint8_t* edit = data + at;
        const std::string& path = files[edit[1] % files.size()];
        const size_t take = std::min<size_t>(edit[3], size - at - 4);
        switch (edit[0] % 4) {
        case 0:
            EditPicture(path, edit[2], edit[3]);
            break;
        case 1:
            WriteFile(path, edit + 4, take);
            break;
        case 2:
            WriteFile("exp/files/added" + std::to_string(edit[2]), edit + 4, take);
            break;
        default:
            WriteFile(path, edit + 4, std::min<size_t>(take, edit[2]));
            break;
        }
        at += 4 + (edit[0] % 4 == 0 ? 0 : take);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_sandbox = MakeSandbox("import-fuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4) {
        return 0;
    }
    const size_t length = std::min<size_t>(ReadLe32(data), size - 4);
    PutBesideWork(g_sandbox, kContainerName, data + 4, length);
    EnterWork(g_sandbox);
    const std::string container = "../" + std::string(kContainerName);
    ExportContainer(container, "exp", AtlasExport(size), nullptr);
    EditExport(data + 4 + length, size - 4 - length);
    ImportOptions options;
    options.container = container;
    options.exportDir = "exp";
    options.output = "new.dat";
    options.progressLine = false;
    options.keepGoing = size % 2 == 1;
    RunImport(options, nullptr);
    LeaveWork(g_sandbox, kContainerName, data + 4, length);
    return 0;
}
