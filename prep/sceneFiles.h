#pragma once
// Writers of the point-shell files the system reads: normals as text, and
// double matrices as the float matrix files.

#include <Eigen/Core>
#include <string>
#include <vector>

#include "mesh/vec3d.h"

// "%d\n" count, then one "x y z" line per normal.
std::string writeNormalsFile(const std::string& path, const std::vector<Vec3d>& normals);
std::string writeFloatMatrix(const std::string& path, const Eigen::MatrixXd& matrix);
