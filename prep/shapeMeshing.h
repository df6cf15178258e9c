#pragma once
// The volume mesh of the chosen shape and its anchored vertices.

#include <string>
#include <vector>

#include "prep/scenePreparation.h"
#include "prep/tetMesh.h"

// Reads and checks an OBJ input (closed, triangulated) before any folder is
// made. An empty string or the reason it cannot be used.
std::string checkObjInput(const std::string& path);

// Built-in shapes are meshed directly; OBJ input goes through tetgen in the
// work folder.
std::string makeVolumeMesh(const PrepOptions& options, const std::string& workFolder, TetMesh& mesh);

// The vertices at or below the options' plane (the shape's default plane
// when none is given): the bar's end at x = 0, otherwise the bottom tenth.
std::vector<bool> fixedVertices(const PrepOptions& options, const TetMesh& mesh, int& count);
