#pragma once
// The start-up step that provides the BD-Tree's radius coefficients: load
// the radius-correction file beside the tree file, and generate it when it
// is missing, unreadable, or stale (made for other modes or another tree,
// which would give spheres too small to hold their points).

#include <string>

#include "geometry/bdTree.h"
#include "geometry/bdTreeRadiusCoefficients.h"

// The tree file's path with ".radiusCorrection.float" appended.
std::string radiusCorrectionPath(const char* treePath);

// The error code of a loaded file whose r or numNodes disagree with the
// current modes or tree.
constexpr int kStaleRadiusCorrectionFile = 5;

// U: the point-shell modal matrix, column-major numRows x r (r = 0 and a
// null U for a rigid object). Exits with status 1 when no usable file can
// be loaded even after generating it.
void loadOrGenerateRadiusCoefficients(const BDTree& tree, const char* treePath, const double* U, int numRows, int r,
                                      BDTreeRadiusCoefficients& coefficients);
