// hapticsim-field: building, inspecting and querying distance field files.

#include <cstdio>
#include <cstring>

#include "fieldCommands.h"
#include "io/fatalErrors.h"

namespace {

// One row of the command table. run gets the arguments without the program and command names, and
// its result becomes the exit status.
struct Command {
    const char* name;
    int (*run)(int argc, char** argv);
    const char* arguments;
    const char* purpose;
};

// Both the lookup and the usage text walk this table, so a new row is enough to add a command.
// Names of up to 6 characters and arguments of up to 32 keep the usage columns aligned.
const Command kCommands[] = {
    {"build", buildCommand, "<mesh.obj> <out> --resolution N", "compute a field file from an OBJ mesh (build --help)"},
    {"info", infoCommand, "<field file>", "kind, precision, resolution, box and value range"},
    {"check", checkCommand, "<field file>", "sanity check: neighbours differ by at most their distance"},
    {"query", queryCommand, "<field file> x y z [x y z ...]", "the servo loop's distance at each point"},
};

void printUsage(std::FILE* out) {
    std::fprintf(out, "Usage: hapticsim-field <command> [arguments]\nCommands:\n");
    for (const Command& c : kCommands)
        std::fprintf(out, "  %-6s %-32s %s\n", c.name, c.arguments, c.purpose);
}

int runCommand(int argc, char** argv) {
    if (argc < 2) {
        printUsage(stderr);
        return 2;
    }
    if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
        printUsage(stdout);
        return 0;
    }
    // For "hapticsim-field query f 0 0 0" argc is 6, so query gets 4 arguments with the file at
    // argv[0].
    for (const Command& c : kCommands)
        if (std::strcmp(argv[1], c.name) == 0)
            return c.run(argc - 2, argv + 2);
    std::fprintf(stderr, "Error: unknown command \"%s\".\n", argv[1]);
    printUsage(stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) { return runReportingAllocationFailure(runCommand, argc, argv); }
