#pragma once
// The exact reduced St. Venant-Kirchhoff internal force of a modal basis U:
// f(q) = U^T f_StVK(U q), a cubic polynomial in q, as coefficient blocks in
// the cubic polynomial file's layout (component-major, monomials in the
// order of reduced/polynomialIndex.h), every coefficient multiplied by
// `scale` (1 / baseFrequency^2, which the integrator multiplies back).

#include <Eigen/Core>
#include <functional>
#include <string>
#include <vector>

#include "prep/stvkMaterial.h"

struct ReducedPolynomial {
    int r = 0;
    std::vector<double> linear, quadratic, cubic;
};

// progress(done, total) is called as the elements are processed.
ReducedPolynomial computeReducedPolynomial(const TetMesh& mesh, const ElementGeometry& geometry,
                                          const ElasticMaterial& material, const Eigen::MatrixXd& U, double scale,
                                          const std::function<void(int, int)>& progress = {});

// Writes the cubic polynomial file; an empty string or the reason it failed.
std::string writeCubicPolynomial(const char* path, const ReducedPolynomial& polynomial);
