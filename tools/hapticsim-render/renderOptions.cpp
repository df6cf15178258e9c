/*
 * Turns the command line into a RenderOptions in one pass: each option fills its field as it is
 * met, and the remaining words are kept in order as the mesh and the picture. Rules that involve
 * several options are checked after the pass, so options may come in any order, and a repeated one
 * overrides the earlier. A refusal prints a message or the usage and returns 1, possibly with some
 * fields already filled, so the caller must not draw from them.
 */
#include "renderOptions.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {
constexpr int kMaxSide = 8192;

void printUsage(const char* program) {
    std::printf("Usage: %s [options] <obj file> <output.ppm>\n"
                "Draws a mesh off screen, deformed by u = U q when modes are given, into a binary PPM.\n"
                "  --modes FILE     modal matrix U (matrix file of 3N x r doubles)\n"
                "  --q FILE         reduced coordinates q (matrix file of r x 1 doubles)\n"
                "  --random SEED    random q, each entry uniform in [-scale, scale]\n"
                "  --scale S        range of the random q (default 1)\n"
                "  --cpu | --gpu    which renderer deforms the mesh (default --gpu, the CPU if it fails)\n"
                "  --size WxH       picture size in pixels (default 512x512)\n"
                "  --lighting FILE  lighting file (default: one light from the viewer)\n"
                "Needs an X display (Xvfb will do).\n",
                program);
}

// The extra %c catches a tail: "512x512" converts two items, but "512x512px" converts three and is
// refused. Both sides must lie between 1 and 8192.
bool parseSize(const char* text, int& width, int& height) {
    char tail = '\0';
    return std::sscanf(text, "%dx%d%c", &width, &height, &tail) == 2 && width > 0 && height > 0 &&
           width <= kMaxSide && height <= kMaxSide;
}

// The whole argument must be one finite number: "1e-3" passes, while "2x", "inf" and an empty word
// do not. value is overwritten even on failure.
bool parseNumber(const char* text, double& value) {
    char* end = nullptr;
    value = std::strtod(text, &end);
    return end != text && *end == '\0' && std::isfinite(value);
}

// Returns the usage-error status, so a caller can report and leave in one statement.
int usageError(const char* message, const char* argument) {
    std::printf("Error: %s: %s\n", message, argument);
    return 1;
}
}  // namespace

int parseRenderOptions(int argc, char** argv, RenderOptions& o) {
    std::vector<const char*> positional;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        // An option that needs a value but stands last matches none of its branches and falls
        // through to the "missing value" message.
        const bool hasValue = i + 1 < argc;
        double number = 0.0;
        if (std::strcmp(a, "--help") == 0) {
            printUsage(argv[0]);
            return 2;
        } else if (std::strcmp(a, "--cpu") == 0) o.gpu = false;
        else if (std::strcmp(a, "--gpu") == 0) o.gpu = true;
        else if (std::strcmp(a, "--modes") == 0 && hasValue) o.modesPath = argv[++i];
        else if (std::strcmp(a, "--q") == 0 && hasValue) o.qPath = argv[++i];
        else if (std::strcmp(a, "--lighting") == 0 && hasValue) o.lightingPath = argv[++i];
        else if (std::strcmp(a, "--random") == 0 && hasValue) {
            // Everything is tested before the cast: 4294967295 is the largest 32-bit unsigned
            // number, and a double holds it exactly. The floor comparison refuses fractions such
            // as 1.5.
            if (!parseNumber(argv[++i], number) || number < 0 || number > 4294967295.0 || number != std::floor(number))
                return usageError("not a seed", argv[i]);
            o.randomQ = true;
            o.seed = static_cast<unsigned>(number);
        } else if (std::strcmp(a, "--scale") == 0 && hasValue) {
            if (!parseNumber(argv[++i], o.scale)) return usageError("not a finite number", argv[i]);
        } else if (std::strcmp(a, "--size") == 0 && hasValue) {
            if (!parseSize(argv[++i], o.width, o.height)) return usageError("not a size WxH up to 8192x8192", argv[i]);
        } else if (a[0] == '-' && a[1] != '\0') {
            return usageError("unknown option or missing value", a);
        } else {
            // A lone "-" also lands here, since only a dash followed by something counts as an
            // option.
            positional.push_back(a);
        }
    }
    if (positional.size() != 2) {
        printUsage(argv[0]);
        return 1;
    }
    // q holds one number per mode, so it has no meaning without a modal matrix.
    if ((o.randomQ || !o.qPath.empty()) && o.modesPath.empty()) return usageError("q needs modes", "--modes");
    if (o.randomQ && !o.qPath.empty()) return usageError("give either --q or --random", "--q");
    o.objPath = positional[0];
    o.outputPath = positional[1];
    return 0;
}
