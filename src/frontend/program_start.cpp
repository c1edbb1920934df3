#include "frontend/program_start.h"

#include <cstdio>
#include <thread>

int AnswerCommand(Command command, const ProgramText& program, const std::string& error)
{
    switch (command) {
    case Command::kHelp:
        std::fputs(program.help, stdout);
        return 0;
    case Command::kVersion:
        std::printf("%s %s\n", program.name, program.version);
        return 0;
    case Command::kWrong:
    case Command::kRun:
        break;
    }
    std::fprintf(stderr, "%s: %s (see --help)\n", program.name, error.c_str());
    return 1;
}

int ThreadsToUse(int asked)
{
    if (asked != 0) {
        return asked;
    }
    const unsigned present = std::thread::hardware_concurrency();
    return present == 0 ? 1 : static_cast<int>(present);
}
