// A stand-in for the converter, installed as "png2pnm.exe" by the PNG
// conversion tests: it writes its arguments, one per line, into args.txt,
// prints the contents of says.txt when there is one, and copies fixture.pnm
// to its second argument.  Its behaviour bends to files of its working
// directory, as a converter's may:
// - needs.txt, lines "INPUT NAME" or "INPUT !NAME": on the file INPUT it
//   writes nothing unless NAME exists (or, with "!", does not) at its start;
// - on_empty.txt, "nothing" or "empty": on an empty input file it writes
//   nothing, or an empty output file;
// - exit.txt: the status it ends with.
// It always ends with that status and never says why it wrote nothing.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace {

std::string ReadText(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool Exists(const std::string& path)
{
    std::error_code error;
    return std::filesystem::exists(path, error);
}

// True when every line of needs.txt about `input` holds.
bool NeedsHold(const std::string& input)
{
    std::istringstream needs(ReadText("needs.txt"));
    std::string about;
    std::string name;
    while (needs >> about >> name) {
        const bool absent = name[0] == '!';
        if (about == input && Exists(absent ? name.substr(1) : name) == absent) {
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    std::ofstream args("args.txt", std::ios::binary);
    for (int i = 0; i < argc; ++i) {
        args << argv[i] << '\n';
    }
    args.close();
    std::fputs(ReadText("says.txt").c_str(), stdout);
    if (argc < 3) {
        return 1;
    }
    const int status = std::atoi(ReadText("exit.txt").c_str());
    std::error_code error;
    if (!NeedsHold(argv[1])) {
        return status;
    }
    if (std::filesystem::file_size(argv[1], error) == 0 && !error) {
        const std::string onEmpty = ReadText("on_empty.txt");
        if (onEmpty.rfind("nothing", 0) == 0) {
            return status;
        }
        if (onEmpty.rfind("empty", 0) == 0) {
            std::ofstream out(argv[2], std::ios::binary);
            return status;
        }
    }
    std::ifstream picture("fixture.pnm", std::ios::binary);
    std::ofstream out(argv[2], std::ios::binary);
    out << picture.rdbuf();
    return status;
}
