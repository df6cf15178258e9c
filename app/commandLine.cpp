/*
 * Turns the argument vector into a CommandLine or an exit status; `out` is written only when the
 * program is to start.
 */
#include "app/commandLine.h"

#include <cstdio>
#include <cstring>

namespace {

void printUsage(const char* program) {
    std::printf("Haptic simulation of contact between deformable and rigid objects.\n");
    std::printf("Usage: %s [-d] [config file]\n", program);
    std::printf("   -d: use developer mode (not necessary for most users)\n");
}

}  // namespace

int parseCommandLine(int argc, char** argv, CommandLine& out) {
    const char* program = argc > 0 ? argv[0] : "hapticsim";
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        printUsage(program);
        return 0;
    }
    const bool developer = argc >= 2 && std::strcmp(argv[1], "-d") == 0;
    // For "-d scene.cfg" the path is argv[2] and the toolkit's arguments begin at 3; without the
    // flag these are 1 and 2. A lone "-d" gives argc 2, which is not above 2, so it ends in the
    // usage text.
    const int pathIndex = developer ? 2 : 1;
    if (argc <= pathIndex) {
        printUsage(program);
        return 1;
    }
    out.developerMode = developer;
    out.configurationPath = argv[pathIndex];
    // Scripts written with CR LF line ends pass the carriage return along.
    if (!out.configurationPath.empty() && out.configurationPath.back() == '\r') out.configurationPath.pop_back();
    out.firstToolkitArgument = pathIndex + 1;
    return -1;
}
