/*
 * Sorts out a first argument that asks for text instead of work, and turns a command that is not a
 * run into output and an exit status.
 */
#include "frontend/program_start.h"

#include <cstdio>
#include <cstring>

int AnswerCommand(Command command, const ProgramText& program, const std::string& error)
{
    switch (command) {
    case Command::kHelp:
        std::fputs(program.help, stdout);
        return 0;
    case Command::kVersion:
        std::printf("%s %s\n", program.name, program.version);
        return 0;
    // kRun has no answer of its own here, so passing it gives the error line and 1 as well.
    case Command::kWrong:
    case Command::kRun:
        break;
    }
    std::fprintf(stderr, "%s: %s (see --help)\n", program.name, error.c_str());
    return 1;
}

Command CommandOfFirstArgument(int argc, char** argv)
{
    // Without an argument argv[1] is the null pointer that ends argv, which strcmp must not get.
    if (argc < 2) {
        return Command::kRun;
    }
    if (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0) {
        return Command::kHelp;
    }
    return std::strcmp(argv[1], "--version") == 0 ? Command::kVersion : Command::kRun;
}
