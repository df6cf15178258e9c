// hapticsim-field query <file> x y z ...: the distance the servo loop reads
// at each point, one line per point.

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "fieldCommands.h"
#include "geometry/fastDistanceField.h"

namespace {

bool parseFloat(const char* text, float& out) {
    char* end = nullptr;
    errno = 0;
    out = std::strtof(text, &end);
    // A NaN fails every comparison with the box, so it would be looked up
    // as a point inside the grid; infinities are no place either.
    return end != text && *end == '\0' && errno == 0 && std::isfinite(out);
}

}  // namespace

int queryCommand(int argc, char** argv) {
    if (argc < 4 || (argc - 1) % 3 != 0) {
        std::fprintf(stderr, "Usage: hapticsim-field query <field file> x y z [x y z ...]\n");
        return 2;
    }
    std::vector<float> points(argc - 1);
    for (int a = 1; a < argc; ++a)
        if (!parseFloat(argv[a], points[a - 1])) {
            std::fprintf(stderr, "Error: \"%s\" is not a finite number.\n", argv[a]);
            return 2;
        }
    std::unique_ptr<DistanceGrid> grid = loadFieldOrReport(argv[0]);
    if (!grid)
        return 1;
    const FastDistanceField field(*grid);
    for (std::size_t p = 0; p < points.size(); p += 3)
        std::printf("%.9g\n", field.distance(&points[p]));
    return 0;
}
