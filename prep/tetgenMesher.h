#pragma once
// Fills a closed triangle surface with tetrahedra by running Debian's
// `tetgen` program in a work folder, then reads the tetrahedra back.

#include <string>

#include "mesh/polygonMesh.h"
#include "prep/tetMesh.h"

// maxVolume: the largest element volume (0: tetgen's own choice).
// keepSurface: the surface's triangles are the elements' faces as they are
// (else tetgen may split them for better elements); for a surface already
// made at the elements' size, where splitting its thin triangles would
// multiply the elements. An empty string, or the reason of a failure
// (tetgen missing or failing, output files malformed).
std::string tetrahedralize(const PolygonMesh& surface, const std::string& workFolder, double maxVolume,
                           bool keepSurface, TetMesh& out);

// The readers of tetgen's .node and .ele files, also used on their own.
std::string readTetgenNodes(const std::string& path, TetMesh& mesh, int& firstIndex);
std::string readTetgenElements(const std::string& path, int firstIndex, TetMesh& mesh);
