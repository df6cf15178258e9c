#pragma once
// Writes the OBJ files of a scene: triangle meshes, and the point shell as
// vertices only (its faces would mean nothing to the contact code).

#include <array>
#include <string>
#include <vector>

#include "mesh/vec3d.h"

// An empty string or the reason it failed.
std::string writeObj(const char* path, const std::vector<Vec3d>& vertices,
                     const std::vector<std::array<int, 3>>& triangles);
