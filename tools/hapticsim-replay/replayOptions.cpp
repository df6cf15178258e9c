/*
 * Turns the command line into a ReplayOptions, starting from the defaults the struct already
 * holds. One pass over the arguments fills the fields; numbers go through parseWhole, and what
 * cannot be accepted goes through usageError, whose status ends the parsing at once. The scene
 * file is the one argument without a dash and may stand anywhere among the options.
 */
#include "replayOptions.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "device/scheduler.h"

namespace {

// Ticks of one run: enough for an hour at the highest rate, few enough for
// the per-tick records to fit in memory.
constexpr long kMaxTicks = 72000000;

void printUsage(const char* program) {
    std::printf("Usage: %s <scene configuration file> [--trajectory F] [--ticks N] [--out F] [--q-out F]\n"
                "          [--realtime] [--rate HZ] [--budget N] [--all-points] [--rigid] [--field-off]\n"
                "Loads the scene as hapticsim does, drives the simulated device with the trajectory F\n"
                "(device transforms or recorded frames; default demoTrajectory.matrix), runs N servo\n"
                "ticks (default: the trajectory's length) as fast as possible, or through the\n"
                "scheduler at HZ (default 1000) with --realtime, writes the 30-float recording frames\n"
                "to the --out file and prints the tick statistics as 'name: value' lines, among them\n"
                "max_surface_displacement_mm, the largest displacement of the deformable mesh (scene\n"
                "units taken as metres). --q-out writes the reduced coordinates of every tick (a float\n"
                "matrix file, one column per tick; with a deformable distance field q2 follows q).\n"
                "--budget overrides maxNumProcessedNodes, --all-points evaluates every point instead\n"
                "of traversing the BD-Tree, --rigid simulates the deformable object as rigid,\n"
                "--field-off switches a deformable distance field off (its q2 stays zero; with the\n"
                "field, max_held_object_displacement_mm is the held object's largest displacement).\n",
                program);
}

// A whole number in [lo, hi], or -1.
long parseWhole(const char* text, long lo, long hi) {
    // strtol reports an overflow only through errno and never clears it, hence the reset. "12x"
    // fails because end stops at the x, and an empty text because end never moves. The result -1
    // cannot be mistaken for a tick count or a budget, whose ranges start at 1.
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || errno != 0 || value < lo || value > hi) return -1;
    return value;
}

// Returns the status that the caller passes on, so that an error is reported and returned in one
// statement.
int usageError(const char* program, const char* what, const char* value) {
    std::fprintf(stderr, "%s%s\n", what, value);
    printUsage(program);
    return 1;
}

}  // namespace

int parseReplayOptions(int argc, char** argv, ReplayOptions& o) {
    const char* program = argc > 0 ? argv[0] : "hapticsim-replay";
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        // An option that needs a value but comes last matches no branch of its own and falls
        // through to the error for incomplete options. Otherwise the next argument is taken as the
        // value, even if it begins with a dash.
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(a, "--help") == 0) {
            printUsage(program);
            return 2;
        } else if (std::strcmp(a, "--trajectory") == 0 && hasValue) {
            o.trajectoryFile = argv[++i];
        } else if (std::strcmp(a, "--out") == 0 && hasValue) {
            o.outFile = argv[++i];
        } else if (std::strcmp(a, "--q-out") == 0 && hasValue) {
            o.qOutFile = argv[++i];
        } else if (std::strcmp(a, "--ticks") == 0 && hasValue) {
            // By the time the message is built, i has moved on, so argv[i] is the refused value
            // and not the option's name.
            if ((o.ticks = parseWhole(argv[++i], 1, kMaxTicks)) < 0)
                return usageError(program, "The number of ticks must be a whole number from 1 to 72000000: ", argv[i]);
        } else if (std::strcmp(a, "--rate") == 0 && hasValue) {
            const long rate = parseWhole(argv[++i], Scheduler::kMinRate, Scheduler::kMaxRate);
            if (rate < 0) return usageError(program, "The rate must be a whole number of Hz from 100 to 20000: ", argv[i]);
            o.rate = static_cast<unsigned long>(rate);
        } else if (std::strcmp(a, "--budget") == 0 && hasValue) {
            // The upper bound is the largest 32-bit int, so the cast below loses nothing.
            const long budget = parseWhole(argv[++i], 1, 2147483647L);
            if (budget < 0) return usageError(program, "The budget must be a positive whole number: ", argv[i]);
            o.budget = static_cast<int>(budget);
        } else if (std::strcmp(a, "--realtime") == 0) {
            o.realtime = true;
        } else if (std::strcmp(a, "--all-points") == 0) {
            o.allPoints = true;
        } else if (std::strcmp(a, "--rigid") == 0) {
            o.rigid = true;
        } else if (std::strcmp(a, "--field-off") == 0) {
            o.fieldOff = true;
        } else if (a[0] == '-' || !o.sceneFile.empty()) {
            // Also reached by a second argument without a dash: one run takes one scene.
            return usageError(program, "Unknown or incomplete option: ", a);
        } else {
            o.sceneFile = a;
        }
    }
    // Can only be known after the whole line is read, because the scene file may come last.
    if (o.sceneFile.empty()) return usageError(program, "No scene configuration file given.", "");
    return 0;
}
