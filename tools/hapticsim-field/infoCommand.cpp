// hapticsim-field info <file>: what a field file holds.

#include <algorithm>
#include <cstdio>

#include "fieldCommands.h"
#include "geometry/distanceFieldFile.h"

namespace {

// Nine significant digits round a double, so a box side or spacing printed here may differ from
// the stored value in its last digits.
void printTriple(const char* label, const std::array<double, 3>& v) {
    std::printf("%s%.9g %.9g %.9g\n", label, v[0], v[1], v[2]);
}

}  // namespace

int infoCommand(int argc, char** argv) {
    // argc counts only what follows the command name, so 1 means exactly the file.
    if (argc != 1) {
        std::fprintf(stderr, "Usage: hapticsim-field info <field file>\n");
        return 2;
    }
    const char* path = argv[0];
    std::unique_ptr<DistanceGrid> grid = loadFieldOrReport(path);
    if (!grid)
        return 1;
    // The grid keeps no record of the file's precision; its header does.
    DistanceFieldFileHeader header;
    // This reads the file a second time, so it can still fail after a successful load, for
    // instance when the file was replaced in between.
    if (readDistanceFieldHeader(path, header) != 0) {
        std::printf("Error loading the distance field from %s.\n", path);
        return 1;
    }
    const float* values = grid->values();
    // One pass finds both ends and yields pointers into the grid's own values, so the grid must
    // outlive the printing below.
    const auto [smallest, largest] = std::minmax_element(values, values + grid->numVertices());
    std::printf("File: %s\n", path);
    std::printf("Kind: %s\n", header.closestPointKind ? "closest-point grid" : "distance grid");
    std::printf("Precision: %s\n", header.doublePrecision ? "double" : "float");
    std::printf("Resolution: %d\n", grid->resolution());
    printTriple("Box minimum: ", grid->boxMin());
    printTriple("Box maximum: ", grid->boxMax());
    printTriple("Grid spacing: ", grid->gridSpacing());
    // For a float, nine digits are enough to read back the same value.
    std::printf("Smallest value: %.9g\n", *smallest);
    std::printf("Largest value: %.9g\n", *largest);
    std::printf("Smallest boundary value: %.9g\n", grid->minimumBoundaryValue());
    return 0;
}
