// make_sample OUT: writes the sample container (sprite sheets drawn in code,
// a readme and the option tables) to the file OUT.

#include <cstdio>
#include <cstring>
#include <vector>

#include "sample_container.h"
#include "writer/container_writer.h"

int main(int argc, char** argv)
{
    // An option is never taken for the file to write.
    if (argc == 2 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0)) {
        std::printf("usage: make_sample OUT\n");
        return 0;
    }
    if (argc != 2 || argv[1][0] == '-') {
        std::fprintf(stderr, "usage: make_sample OUT\n");
        return 2;
    }
    std::vector<ContainerFile> files;
    if (!BuildSampleFiles(&files)) {
        return 1;
    }
    if (!WriteBytesToFile(argv[1], BuildContainer(files, kSampleFirstId))) {
        std::fprintf(stderr, "make_sample: cannot write %s\n", argv[1]);
        return 1;
    }
    std::printf("Sample container %s: %s\n", argv[1], SampleSummary().c_str());
    return 0;
}
