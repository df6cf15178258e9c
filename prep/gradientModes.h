#pragma once
// What a deformable distance field domain needs of the held object's
// modes: proxy vertices spread over its volume, their displacement modes
// Phi and their deformation-gradient modes Psi.

#include <Eigen/Core>
#include <vector>

#include "prep/stvkMaterial.h"
#include "prep/tetMesh.h"

// Up to `count` mesh vertices spread evenly over the mesh (farthest-point
// sampling from the vertex nearest the centre).
std::vector<int> spreadVertices(const TetMesh& mesh, int count);

// Rows 3i ... 3i+2 of U (3n x r) for each vertex i of `vertices`.
Eigen::MatrixXd vertexModes(const Eigen::MatrixXd& U, const std::vector<int>& vertices);

// The gradient of each mode's displacement field at each of `vertices`:
// the volume-weighted mean of the constant gradients of the tetrahedra
// around the vertex. 9 rows per vertex, the 3x3 gradient row by row (row
// 9j + 3a + b holds d u_a / d x_b), one column per mode.
Eigen::MatrixXd vertexGradientModes(const TetMesh& mesh, const ElementGeometry& geometry, const Eigen::MatrixXd& U,
                                    const std::vector<int>& vertices);
