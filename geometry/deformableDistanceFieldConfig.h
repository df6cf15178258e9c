#pragma once
// The deformable distance field's configuration file (an option file). Its
// modes, polynomial, damping, compliance and base frequency are the held
// object's own, separate from the scene keys of the same names.

#include "io/optionFile.h"

struct DeformableDistanceFieldConfig {
    char modesFilename[kOptionStringSize] = "";
    char cubicPolynomialFilename[kOptionStringSize] = "";
    float dampingMassCoef = 0.0f;
    float dampingStiffnessCoef = 0.0f;
    float deformableObjectCompliance = 0.0f;
    float baseFrequency = 1.0f;
    int renderOnGPU = 0;
    char domainListFilename[kOptionStringSize] = "";
};

// Prints "Opening configuration file %s...\n", reads the required keys in
// the order above and prints their values. A file that cannot be read, a
// key missing, a negative damping or compliance, a base frequency below
// 0.01 (the panel's own lower limits) or renderOnGPU other than 0 or 1
// prints its reason and "Error accessing/parsing file %s.\n" and ends the
// process with status 1.
void readDeformableDistanceFieldConfig(const char* path, DeformableDistanceFieldConfig& config);
