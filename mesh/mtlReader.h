#pragma once
// Reads the materials of an MTL library named by an OBJ file.

#include "mesh/polygonMesh.h"

#include <string>
#include <vector>

// The library path: the directory of the OBJ file ("." when it has none),
// "/", then the library name.
std::string materialLibraryPath(const std::string& objFilename, const std::string& libraryName);

// Appends the materials of the library, in reading order. Throws
// ObjFileException when the file cannot be opened.
void readMaterialLibrary(const std::string& path, std::vector<Material>& materials);
