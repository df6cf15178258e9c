// hapticsim-field check <file>: the sanity check of a field file.

#include <cstdio>

#include "fieldCommands.h"

int checkCommand(int argc, char** argv) {
    if (argc != 1) {
        std::fprintf(stderr, "Usage: hapticsim-field check <field file>\n");
        return 2;
    }
    std::unique_ptr<DistanceGrid> grid = loadFieldOrReport(argv[0]);
    if (!grid)
        return 1;
    return grid->sanityCheck() ? 0 : 1;
}
