// A stand-in for the converter, installed as "png2pnm.exe" by the PNG
// conversion tests: it writes its arguments, one per line, into args.txt,
// prints the contents of says.txt when there is one, and copies fixture.pnm
// to its second argument.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

int main(int argc, char** argv)
{
    std::ofstream args("args.txt", std::ios::binary);
    for (int i = 0; i < argc; ++i) {
        args << argv[i] << '\n';
    }
    std::ifstream says("says.txt", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(says)), std::istreambuf_iterator<char>());
    std::fputs(text.c_str(), stdout);
    if (argc < 3) {
        return 1;
    }
    std::ifstream picture("fixture.pnm", std::ios::binary);
    std::ofstream out(argv[2], std::ios::binary);
    out << picture.rdbuf();
    return 0;
}
