// hapticsim-prep: builds a scene folder from a built-in shape or a closed
// OBJ mesh (see --help).

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "io/fatalErrors.h"
#include "prep/cluster.h"
#include "prep/scenePreparation.h"

namespace {
// Bounds that keep the computations inside memory and int ranges: the
// polynomial's accumulators grow as r^4 (two of 200 MB at r = 60), the
// point-shell matrices as points x r.
constexpr int kMaxModes = 60;
constexpr int kMaxPoints = 1'000'000;
constexpr int kMaxElements = 200;
// 1024 cells per side make 1,073,741,824 cells, which still fits an int; the next power of two,
// 2048, would not.
constexpr int kMaxFieldResolution = 1024;
// The smallest values the control panel keeps for these keys.
constexpr double kMinStiffness = 0.001;
constexpr double kMinPenetration = 0.01;

// Help goes to standard output and a bad command line to standard error, hence the stream
// argument. The defaults in parentheses are plain text here, so a default that changes in the
// options has to be changed here too.
void printUsage(std::FILE* out) {
    std::fprintf(out,
                 "Usage: hapticsim-prep <bar|blob|obj MESH.obj> --out DIR [options]\n"
                 "Builds a scene folder: volume mesh, modes, reduced polynomial, point shell, BD-Tree,\n"
                 "rigid tool with its distance field, sound data and every configuration file.\n"
                 "Lengths in metres, pressures in pascals, densities in kilograms per cubic metre.\n"
                 "  --out DIR            the scene folder (required; replaced only when the new one is complete)\n"
                 "  --length L --width W --height H   bar size (0.3 0.04 0.04); anchored at x = 0, length along x\n"
                 "  --radius R           blob radius (0.08)\n"
                 "  --elements N         cells across the bar's thickness (6), per blob side (10),\n"
                 "                       or across an OBJ mesh's smallest extent (8)\n"
                 "  --young E --poisson NU --density RHO   material (1e6 0.4 1000)\n"
                 "  --modes R            number of modes (20)\n"
                 "  --derivatives N      of which N are modal derivatives of the lowest modes (0)\n"
                 "  --points N           point-shell points (20000)\n"
                 "  --field-resolution N distance field cells per side, a power of two (128)\n"
                 "  --fix-axis x|y|z --fix-below V   fix the vertices whose coordinate is at most V\n"
                 "                       (bar: x <= 0; others: the bottom tenth along y)\n"
                 "  --tool capsule|sphere|ring|MESH.obj   the rigid tool (capsule); a closed OBJ is held at\n"
                 "                       the centre of its box\n"
                 "  --tool-radius R      capsule or sphere radius, or the ring's radius (from the object's size)\n"
                 "  --tool-length L      the capsule's straight part, or the ring's tube radius\n"
                 "Contact, coupling and damping are derived from the object and the device's 8.5 N;\n"
                 "each may be given instead (the summary prints the values chosen):\n"
                 "  --kvc K --kwall K    coupling and contact stiffness, N/mm of handle travel\n"
                 "  --max-penetration V  maxVoxelPenetrationDepth, voxels\n"
                 "  --compliance C       deformableObjectCompliance (1)\n"
                 "  --damping-ratio Z    of the lowest and highest linear mode (0.1)\n"
                 "  --damping-mass A --damping-stiffness B   the Rayleigh coefficients themselves\n"
                 "  --threads T          threads of the polynomial, point shell, tree and distance field (one per core)\n"
                 "  --no-sound           write no sound configuration\n"
                 "  --deformable-tool    the held tool deforms too (deformable distance field mode), with\n"
                 "    --tool-young E --tool-poisson NU --tool-density RHO   its material (1e6 0.4 1000)\n"
                 "    --tool-modes R     its number of modes (8)\n");
}

// Accepts a whole argument only: "abc" stops at its first character and "1.5m" leaves a tail, so
// both fail. NaN, infinities and overflowing numbers fail the finiteness test. The lower limit is
// inclusive, and value keeps its old content on failure.
bool parseDouble(const char* text, double smallest, double& value) {
    char* end = nullptr;
    double v = std::strtod(text, &end);
    if (end == text || *end != '\0' || !std::isfinite(v) || v < smallest) return false;
    value = v;
    return true;
}

// strtol saturates on overflow, and the range is tested while the number is still a long, so a
// huge argument is refused instead of wrapping in the cast. Both limits are inclusive, base 10
// reads "010" as ten, and value is untouched on failure.
bool parseInt(const char* text, int smallest, int largest, int& value) {
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || v < smallest || v > largest) return false;
    value = static_cast<int>(v);
    return true;
}

// n & (n - 1) clears the lowest set bit, which leaves zero only when there was a single one: 128 &
// 127 is 0, but 96 & 95 is 64. The first test keeps zero out, which would otherwise pass.
bool isPowerOfTwo(int n) { return n > 0 && (n & (n - 1)) == 0; }

// The three built-in names are matched first, and any longer word ending in ".obj" is taken as a
// mesh path. The suffix is case sensitive, and ".obj" alone is refused because it has no name
// before it. Whether the mesh can be read is not tested here.
bool parseTool(const char* text, ToolOptions& tool) {
    const std::string name = text;
    if (name == "capsule") tool.shape = ToolShape::Capsule;
    else if (name == "sphere") tool.shape = ToolShape::Sphere;
    else if (name == "ring") tool.shape = ToolShape::Ring;
    else if (name.size() > 4 && name.substr(name.size() - 4) == ".obj") tool.shape = ToolShape::Obj, tool.objPath = name;
    else return false;
    return true;
}

// Parses one option with its value at argv[a + 1]; false on a bad option.
bool parseOption(int argc, char** argv, int& a, PrepOptions& o) {
    const std::string name = argv[a];
    // The two switches are handled before a value is fetched, because they have none: taking one
    // would swallow the option that follows.
    if (name == "--no-sound") {
        o.sound = false;
        return true;
    }
    if (name == "--deformable-tool") {
        o.deformableTool = true;
        return true;
    }
    // The last word on the line has no value to read. Returning before a moves lets the caller see
    // that none was taken.
    if (a + 1 >= argc) return false;
    // a now rests on the value, and the caller's loop increment steps from there to the next
    // option.
    const char* v = argv[++a];
    // parseDouble's limit is inclusive, so this stands in for "greater than zero": 0 is refused,
    // as is a number that underflows to zero.
    const double tiny = 1e-300;
    // The comma stores the path first and then returns whether it is non-empty, so --out "" is a
    // bad value.
    if (name == "--out") return (o.out = v), !o.out.empty();
    if (name == "--length") return parseDouble(v, tiny, o.length);
    if (name == "--width") return parseDouble(v, tiny, o.width);
    if (name == "--height") return parseDouble(v, tiny, o.height);
    if (name == "--radius") return parseDouble(v, tiny, o.radius);
    if (name == "--young") return parseDouble(v, tiny, o.material.youngModulus);
    // The upper limit is exclusive and is tested after the value is stored. An isotropic
    // material's stiffness divides by (1 + nu)(1 - 2 nu), which vanishes at -1 and 0.5, so both
    // ends stay out of reach.
    if (name == "--poisson")
        return parseDouble(v, -0.999, o.material.poissonRatio) && o.material.poissonRatio < 0.5;
    if (name == "--density") return parseDouble(v, tiny, o.material.density);
    if (name == "--elements") return parseInt(v, 1, kMaxElements, o.elements);
    if (name == "--modes") return parseInt(v, 1, kMaxModes, o.modes);
    // This only caps the number at 59. The comparison with --modes waits until the whole line is
    // parsed, since either option may come first.
    if (name == "--derivatives") return parseInt(v, 0, kMaxModes - 1, o.derivatives);
    if (name == "--points") return parseInt(v, 1, kMaxPoints, o.points);
    // Range and shape are both required: 96 lies within the limits but is refused because it is no
    // power of two.
    if (name == "--field-resolution")
        return parseInt(v, 2, kMaxFieldResolution, o.fieldResolution) && isPowerOfTwo(o.fieldResolution);
    if (name == "--fix-axis") {
        // The length test has to come first: strchr also finds the terminating null, so an empty
        // argument would otherwise count as an axis.
        if (std::strlen(v) != 1 || !std::strchr("xyz", v[0])) return false;
        // Turns the letter into a coordinate index: x is 0, y is 1, z is 2.
        o.fixAxis = v[0] - 'x';
        return true;
    }
    if (name == "--fix-below") {
        // Any finite coordinate is valid, negative ones included, so no number could mean "not
        // given"; the flag records it instead. The limit of minus infinity lets every finite
        // number through, while infinity itself is still refused.
        o.fixBelowGiven = parseDouble(v, -HUGE_VAL, o.fixBelow);
        return o.fixBelowGiven;
    }
    if (name == "--tool") return parseTool(v, o.tool);
    if (name == "--tool-radius") return parseDouble(v, tiny, o.tool.radius);
    if (name == "--tool-length") return parseDouble(v, 0.0, o.tool.length);
    if (name == "--kvc") return parseDouble(v, kMinStiffness, o.haptics.kVC);
    if (name == "--kwall") return parseDouble(v, kMinStiffness, o.haptics.kWall);
    if (name == "--max-penetration") return parseDouble(v, kMinPenetration, o.haptics.maxVoxelPenetrationDepth);
    if (name == "--compliance") return parseDouble(v, 0.0, o.haptics.compliance);
    if (name == "--damping-ratio") return parseDouble(v, 0.0, o.haptics.dampingRatio);
    if (name == "--damping-mass") return parseDouble(v, 0.0, o.haptics.dampingMassCoef);
    if (name == "--damping-stiffness") return parseDouble(v, 0.0, o.haptics.dampingStiffnessCoef);
    if (name == "--tool-young") return parseDouble(v, tiny, o.toolBody.material.youngModulus);
    if (name == "--tool-poisson")
        return parseDouble(v, -0.999, o.toolBody.material.poissonRatio) && o.toolBody.material.poissonRatio < 0.5;
    if (name == "--tool-density") return parseDouble(v, tiny, o.toolBody.material.density);
    if (name == "--tool-modes") return parseInt(v, 1, kMaxModes, o.toolBody.modes);
    if (name == "--threads") return parseInt(v, 1, 1024, o.threads);
    // An unknown name gets here after its next word was taken as a value, so the error message
    // shows both.
    return false;
}

// 0 parsed, 1 help printed, 2 bad command line (reported).
int parseCommandLine(int argc, char** argv, PrepOptions& o) {
    if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        printUsage(stdout);
        return 1;
    }
    if (argc < 2) {
        std::fprintf(stderr, "Error: no shape given.\n");
        return 2;
    }
    // The options start after the shape, at index 2. For obj the mesh name must come first, and a
    // word beginning with a dash is not accepted as one, so "obj --out DIR" is reported instead of
    // reading "--out" as a mesh.
    int a = 2;
    const std::string shape = argv[1];
    if (shape == "bar") {
        o.shape = Shape::Bar;
    } else if (shape == "blob") {
        o.shape = Shape::Blob;
    } else if (shape == "obj" && argc > 2 && argv[2][0] != '-') {
        o.shape = Shape::Obj;
        // Taking the mesh name moves the start of the options from 2 to 3.
        o.objPath = argv[a++];
    } else {
        std::fprintf(stderr, "Error: unknown shape \"%s\" (bar, blob, or obj followed by a mesh file).\n", argv[1]);
        return 2;
    }
    for (; a < argc; ++a) {
        if (std::strcmp(argv[a], "--help") == 0) {
            printUsage(stdout);
            return 1;
        }
        // parseOption moves a when it takes a value, so the name is kept here for the message. If
        // argv[a] is then a different pointer, a value was taken and is printed too: "--modes 99"
        // is reported with both words.
        const char* option = argv[a];
        if (!parseOption(argc, argv, a, o)) {
            std::fprintf(stderr, "Error: invalid option or value \"%s\"%s%s.\n", option, a < argc ? " " : "",
                         a < argc && option != argv[a] ? argv[a] : "");
            return 2;
        }
    }
    // Derivatives are counted among the modes: 20 modes with 5 derivatives leave 15 others. The
    // strict comparison leaves at least one.
    if (o.derivatives >= o.modes) {
        std::fprintf(stderr, "Error: --derivatives must be smaller than --modes.\n");
        return 2;
    }
    // Checks that span the whole line come after the loop because options may appear in any order.
    if (o.out.empty()) {
        std::fprintf(stderr, "Error: --out DIR is required.\n");
        return 2;
    }
    return 0;
}
}  // namespace

int runPreparation(int argc, char** argv) {
    // Under mpirun every rank parses the same command line.
    cluster::join(argc, argv);
    // From here each outcome has its own way out: help leaves the cluster with status 0, a bad
    // command line gives 2, a failed preparation 1 and success 0.
    PrepOptions options;
    int parsed = parseCommandLine(argc, argv, options);
    if (parsed == 1) {
        cluster::leave();
        return 0;
    }
    if (parsed == 2) {
        printUsage(stderr);
        // With several ranks the whole job is ended; a single process just returns its status.
        if (cluster::size() > 1) cluster::abortJob();
        return 2;
    }
    PrepSummary summary;
    if (prepareScene(options, summary) != 0) {
        // A rank that failed waits here for rank 0 to report it and end the job.
        cluster::leave();
        return 1;
    }
    // Only rank 0 prints, so the summary appears once however many ranks ran.
    if (cluster::rank() == 0) printSummary(summary, options.out);
    cluster::leave();
    return 0;
}

// An allocation that fails ends with a message and status 1, not an uncaught exception.
int main(int argc, char** argv) { return runReportingAllocationFailure(runPreparation, argc, argv); }
