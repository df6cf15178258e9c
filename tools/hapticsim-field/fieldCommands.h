#pragma once
// The commands of hapticsim-field. Each takes the arguments after its name
// and returns the process exit status.

#include <memory>

#include "geometry/distanceGrid.h"

int buildCommand(int argc, char** argv);
int infoCommand(int argc, char** argv);
int checkCommand(int argc, char** argv);
int queryCommand(int argc, char** argv);

// Loads a field file of either kind, printing "Error loading the distance
// field from <path>." when it cannot; null then.
std::unique_ptr<DistanceGrid> loadFieldOrReport(const char* path);
