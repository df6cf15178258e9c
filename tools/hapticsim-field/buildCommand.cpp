// hapticsim-field build <mesh.obj> <out> --resolution N [options]: computes a
// distance field file from an OBJ mesh.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "fieldCommands.h"
#include "geometry/closestPointGrid.h"
#include "geometry/distanceFieldComputation.h"
#include "io/outputFile.h"
#include "mesh/objFileException.h"

namespace {
// A grid of more cells than this per axis would not fit in memory anyway;
// the bound also keeps the vertex count far from integer overflow.
constexpr int kMaxResolution = 2048;
// Octree cells below this depth are smaller than a millionth of a millionth
// of the box; deeper octrees only recurse further (past the stack, for
// depths in the tens of thousands).
constexpr int kMaxOctreeDepth = 40;
// A bound that keeps the option's value an int.
constexpr int kMaxCount = 1 << 30;

struct BuildOptions {
    const char* mesh = nullptr;
    const char* out = nullptr;
    int resolution = 0;
    bool isSigned = true;
    bool closestPoints = false;
    int maxTriangles = 80;
    int maxDepth = 10;
    int threads = 0;  // one per core
};

void printBuildUsage(std::FILE* out) {
    std::fprintf(out,
                 "Usage: hapticsim-field build <mesh.obj> <out> --resolution N [--signed|--unsigned]\n"
                 "       [--closest-points] [--max-triangles K] [--max-depth D] [--threads T]\n"
                 "  Defaults: signed, no closest points, K = 80, D = 10 (at most %d), one thread per core.\n",
                 kMaxOctreeDepth);
}

// Reads the integer after an option into value; false when it is missing,
// malformed or outside [smallest, largest].
bool readInt(int argc, char** argv, int& a, int smallest, int largest, int& value) {
    if (a + 1 >= argc) return false;
    char* end = nullptr;
    long parsed = std::strtol(argv[++a], &end, 10);
    if (*end != '\0' || end == argv[a] || parsed < smallest || parsed > largest) return false;
    value = static_cast<int>(parsed);
    return true;
}

bool parseOptions(int argc, char** argv, BuildOptions& o) {
    for (int a = 0; a < argc; ++a) {
        const char* arg = argv[a];
        bool ok = true;
        if (std::strcmp(arg, "--resolution") == 0)
            ok = readInt(argc, argv, a, 1, kMaxResolution, o.resolution);
        else if (std::strcmp(arg, "--signed") == 0)
            o.isSigned = true;
        else if (std::strcmp(arg, "--unsigned") == 0)
            o.isSigned = false;
        else if (std::strcmp(arg, "--closest-points") == 0)
            o.closestPoints = true;
        else if (std::strcmp(arg, "--max-triangles") == 0)
            ok = readInt(argc, argv, a, 1, kMaxCount, o.maxTriangles);
        else if (std::strcmp(arg, "--max-depth") == 0)
            ok = readInt(argc, argv, a, 0, kMaxOctreeDepth, o.maxDepth);
        else if (std::strcmp(arg, "--threads") == 0)
            ok = readInt(argc, argv, a, 1, kMaxCount, o.threads);
        else if (arg[0] != '-' && !o.mesh)
            o.mesh = arg;
        else if (arg[0] != '-' && !o.out)
            o.out = arg;
        else
            ok = false;
        if (!ok) {
            std::fprintf(stderr, "Error: invalid argument \"%s\".\n", arg);
            return false;
        }
    }
    if (o.mesh && o.out && o.resolution > 0) return true;
    std::fprintf(stderr, "Error: a mesh, an output file and --resolution (1 to %d) are required.\n", kMaxResolution);
    return false;
}
}  // namespace

int buildCommand(int argc, char** argv) {
    if (argc == 1 && (std::strcmp(argv[0], "--help") == 0 || std::strcmp(argv[0], "-h") == 0)) {
        printBuildUsage(stdout);
        return 0;
    }
    BuildOptions o;
    if (!parseOptions(argc, argv, o)) {
        printBuildUsage(stderr);
        return 2;
    }
    // Checked before the computation, which can take minutes.
    if (const std::string e = outputPathError(o.out, {o.mesh}); !e.empty()) {
        std::fprintf(stderr, "Error: %s; nothing was computed.\n", e.c_str());
        return 1;
    }
    // The servo's fast field indexes cells by bit extraction, which needs a
    // power of two; other resolutions make a valid file no scene can load.
    if ((o.resolution & (o.resolution - 1)) != 0)
        std::fprintf(stderr, "Warning: resolution %d is not a power of two; the simulation accepts only powers of "
                             "two.\n", o.resolution);
    setDistanceFieldThreads(o.threads);
    std::unique_ptr<DistanceGrid> grid =
        o.closestPoints ? std::make_unique<ClosestPointGrid>() : std::make_unique<DistanceGrid>();
    int status;
    try {
        status = o.isSigned ? grid->buildSignedField(o.mesh, o.resolution, o.maxTriangles, o.maxDepth)
                            : grid->buildUnsignedField(o.mesh, o.resolution, o.maxTriangles, o.maxDepth);
    } catch (const ObjFileException&) {
        return 1;  // the exception printed its reason
    }
    if (status != 0) {
        std::fprintf(stderr, "Error: the distance field of %s could not be computed (code %d).\n", o.mesh, status);
        return 1;
    }
    if (grid->save(o.out, false) != 0) {
        std::fprintf(stderr, "Error: cannot write %s.\n", o.out);
        return 1;
    }
    std::printf("Wrote %s.\n", o.out);
    return 0;
}
