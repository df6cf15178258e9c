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

#include "io/processShare.h"
#include "prep/stvkMaterial.h"

struct ReducedPolynomial {
    int r = 0;
    std::vector<double> linear, quadratic, cubic;
};

// Elements per block. The elements are summed block by block, and the
// blocks' sums are added in block order, so the result does not depend on
// the number of threads, to the last bit.
constexpr int kPolynomialBlock = 256;

// `threads` (at least 1) share the blocks; each holds its own block sums,
// two r^4 matrices (about 200 MB at r = 60). progress(done, total) is
// called as blocks complete, from the calling thread.
ReducedPolynomial computeReducedPolynomial(const TetMesh& mesh, const ElementGeometry& geometry,
                                          const ElasticMaterial& material, const Eigen::MatrixXd& U, double scale,
                                          int threads = 1, const std::function<void(int, int)>& progress = {});
// The same with the blocks shared among the processes of a job: process 0
// receives the others' block sums (one more r^4 pair) and fills p; the
// others send theirs and leave p empty. An empty string, or the error of a
// process that failed.
std::string computeReducedPolynomial(const TetMesh& mesh, const ElementGeometry& geometry,
                                     const ElasticMaterial& material, const Eigen::MatrixXd& U, double scale,
                                     int threads, const std::function<void(int, int)>& progress,
                                     const ProcessShare& share, ReducedPolynomial& p);

// Writes the cubic polynomial file; an empty string or the reason it failed.
std::string writeCubicPolynomial(const char* path, const ReducedPolynomial& polynomial);
