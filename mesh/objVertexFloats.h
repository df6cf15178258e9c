#pragma once
// The vertex positions of an OBJ file in single precision, for the loaders
// that need only the vertices (point shells, proxy shells).

#include <vector>

// 3 floats per vertex. A file that cannot be read ends the process with
// status 1 after the reader's reason and "Error loading %s.\n"; so does a
// coordinate past the range of a float, which would become an infinity.
std::vector<float> readObjVertexFloatsOrExit(const char* path, bool verbose);
