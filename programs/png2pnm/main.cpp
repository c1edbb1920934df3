// png2pnm.exe IN.png OUT.pnm: status 0 once OUT.pnm is complete, 1 when the
// conversion failed, 2 for a wrong command line.
#include <cstdio>

#include "frontend/program_start.h"
#include "png2pnm/png2pnm.h"

namespace {

constexpr int kStatusFailed = 1;
// Kept apart from kStatusFailed so that a caller can tell a wrong call from a picture that did not
// convert.
constexpr int kStatusUsage = 2;

// States the exit statuses in words, so it must change together with the constants above.
constexpr const char* kHelp =
    "Usage: png2pnm.exe IN.png OUT.pnm\n"
    "       png2pnm.exe -h | --help | --version\n"
    "\n"
    "Decodes the PNG file IN.png into the binary PNM file OUT.pnm: P6, the width\n"
    "and height, 255, then the pixels top row first as red, green, blue bytes.\n"
    "Every PNG is read; 16-bit samples are scaled to 8 bits and transparency is\n"
    "composited over black.  OUT.pnm appears only once it is complete.\n"
    "MorvaneExtractor starts it as ./png2pnm.exe for every PNG sprite sheet; an\n"
    "input whose name begins with '-' is given as ./-name.\n"
    "\n"
    "Exit status: 0 when converted (and for -h, --help, --version), 1 when the\n"
    "PNG cannot be read or OUT.pnm cannot be written (one message on stderr),\n"
    "2 for a wrong command line.\n"
    "\n"
    "Environment: none is read.\n";

}  // namespace

int main(int argc, char** argv)
{
    // Comes before the argument count, which would turn away `png2pnm.exe --help` with its argc of
    // 2.
    if (const Command command = CommandOfFirstArgument(argc, argv); command != Command::kRun) {
        return AnswerCommand(command, ProgramText{"png2pnm.exe", MORVANE_VERSION, kHelp}, "");
    }
    // argc counts the program's name too, so 3 means exactly two paths.
    if (argc != 3) {
        std::fprintf(stderr, "usage: png2pnm.exe IN.png OUT.pnm\n");
        return kStatusUsage;
    }
    // ConvertPngToPnm has printed its own message on failure; only the status is left to set.
    return ConvertPngToPnm(argv[1], argv[2]) ? 0 : kStatusFailed;
}
