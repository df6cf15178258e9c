/*
 * Reads the configuration through an option parser that writes straight into the caller's struct,
 * then checks the ranges. A file that fails to parse and a value out of range end the same way,
 * with exit status 1, so a return means that the values are usable.
 */
#include "geometry/deformableDistanceFieldConfig.h"

#include <cstdio>
#include <cstdlib>

namespace {

// The reason a value read is out of range, or null.
const char* rangeError(const DeformableDistanceFieldConfig& c) {
    // The first failing test decides the message. The limits themselves pass: a damping of 0 and a
    // base frequency of 0.01 are accepted.
    if (c.dampingMassCoef < 0.0f) return "dampingMassCoef is negative";
    if (c.dampingStiffnessCoef < 0.0f) return "dampingStiffnessCoef is negative";
    if (c.deformableObjectCompliance < 0.0f) return "deformableObjectCompliance is negative";
    if (c.baseFrequency < 0.01f) return "baseFrequency is below 0.01";
    if (c.renderOnGPU != 0 && c.renderOnGPU != 1) return "renderOnGPU is neither 0 nor 1";
    return nullptr;
}

}  // namespace

void readDeformableDistanceFieldConfig(const char* path, DeformableDistanceFieldConfig& c) {
    std::printf("Opening configuration file %s...\n", path);
    OptionFile options;
    options.registerOption("modesFilename", c.modesFilename);
    options.registerOption("cubicPolynomialFilename", c.cubicPolynomialFilename);
    options.registerOption("dampingMassCoef", &c.dampingMassCoef);
    options.registerOption("dampingStiffnessCoef", &c.dampingStiffnessCoef);
    options.registerOption("deformableObjectCompliance", &c.deformableObjectCompliance);
    options.registerOption("baseFrequency", &c.baseFrequency);
    options.registerOption("renderOnGPU", &c.renderOnGPU);
    options.registerOption("domainListFilename", c.domainListFilename);
    bool failed = options.readOptionFile(path) != 0;
    if (!failed) {
        // Ranges are checked only after a complete parse. A range error therefore prints two
        // lines, its reason and then the general message below.
        if (const char* reason = rangeError(c)) {
            std::printf("Error: %s in %s.\n", reason, path);
            failed = true;
        }
    }
    if (failed) {
        std::printf("Error accessing/parsing file %s.\n", path);
        std::exit(1);
    }
    options.printOptionValues();
}
