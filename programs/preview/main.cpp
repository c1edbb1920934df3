// morvane-preview [DIR]: writes DIR/preview.html (DIR defaults to the working
// directory), a page that plays every animation a run of MorvaneExtractor
// left in DIR, and prints its path; in an output directory of morvane-export
// it writes DIR/index.html, the page the export wrote there.  Nothing else
// in DIR changes.
#include <cstdio>
#include <string>

#include "frontend/program_start.h"
#include "platform/file_ptr.h"
#include "platform/files.h"
#include "export_dir/paths.h"
#include "preview/export_dir.h"
#include "preview/preview.h"

namespace {

constexpr const char* kUsage = "Usage: morvane-preview [DIR]\n";
constexpr const char* kHelp =
    "Writes DIR/preview.html (DIR: the working directory when left out), a page that\n"
    "plays every animation a run of MorvaneExtractor left in DIR, and prints its path.\n"
    "In an output directory of morvane-export (with its manifest.json) it writes\n"
    "DIR/index.html instead, the page the export wrote there.\n";

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 2) {
        std::fputs(kUsage, stderr);
        return 1;
    }
    if (const Command command = CommandOfFirstArgument(argc, argv); command != Command::kRun) {
        const std::string help = std::string(kUsage) + kHelp;
        return AnswerCommand(command, ProgramText{"morvane-preview", MORVANE_VERSION, help.c_str()}, "");
    }
    const std::string dir = argc == 2 ? argv[1] : ".";
    if (!IsDirectoryPath(dir.c_str())) {
        std::fprintf(stderr, "Cannot open directory %s\n", dir.c_str());
        return 1;
    }

    PageContent content;
    const char* file = kExportPageFile;
    const ManifestRead exportDir = LoadExportPage(dir, &content);
    if (exportDir == ManifestRead::kMalformed) {
        return 1;
    }
    if (exportDir == ManifestRead::kNotExport) {
        content = PageContent{};
        file = kPreviewFile;
        if (!ScanAnimations(dir, LoadFrameNames(dir), &content.animations)) {
            return 1;
        }
    }
    const std::string page = AnimationPage(content);

    const std::string path = JoinPath(dir, file);
    FilePtr out(std::fopen(path.c_str(), "wb"));
    if (!out) {
        std::fprintf(stderr, "Cannot create file %s\n", path.c_str());
        return 1;
    }
    const bool written = std::fwrite(page.data(), 1, page.size(), out.get()) == page.size();
    if (!written || std::fclose(out.release()) != 0) {
        std::fprintf(stderr, "Cannot write file %s\n", path.c_str());
        return 1;
    }
    std::printf("%s\n", path.c_str());
    return 0;
}
