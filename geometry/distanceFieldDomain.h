#pragma once
// One domain of a deformable distance field: a distance field of part of
// the held object in its rest shape, and a proxy shell whose vertices carry
// modal displacements (Phi, 3 rows per vertex) and modal deformation
// gradients (Psi, 9 rows per vertex: the 3x3 gradient row by row). The
// servo deforms the proxies with the field's reduced coordinates and maps a
// query point back into the rest shape through the gradients of its nearest
// proxies. Loaded once and read-only afterwards; what changes per tick
// (deformed proxies, gradients and their inverses) is the servo's.
//
// Domain file (an option file), keys in this order:
//   distanceField                               field file, either kind
//   deformableProxyShellFilename                OBJ, its vertices are the proxies
//   proxyShellModesFilename                     double matrix, 3P x r
//   proxyShellDeformationGradientModesFilename  double matrix, 9P x r
//   K                                           proxies blended per query, default 5

#include <memory>
#include <vector>

#include "geometry/distanceGrid.h"
#include "reduced/paddedModalMatrix.h"

class DistanceFieldDomain {
public:
    // Loads a domain from its domain file, printing progress. Any error
    // prints its message and ends the process with status 1; row or column
    // counts that disagree with the proxy count or with the displacement
    // modes are the numbered assertions 0 (3P rows of Phi), 1 (columns of
    // Psi = columns of Phi) and 2 (9P rows of Psi).
    static std::unique_ptr<DistanceFieldDomain> load(const char* path);

    // The distance field in the rest shape; released once the servo has its
    // own copy (releaseField).
    const DistanceGrid* field() const { return field_.get(); }
    void releaseField() { field_.reset(); }
    bool hasClosestPoints() const { return hasClosestPoints_; }

    int numProxies() const { return numProxies_; }
    int numModes() const { return proxyModes_->numModes(); }
    const float* restPositions() const { return restPositions_.data(); }  // 3 per proxy
    const PaddedModalMatrix& proxyModes() const { return *proxyModes_; }
    const PaddedModalMatrix& gradientModes() const { return *gradientModes_; }
    // K, lowered to the proxy count when larger.
    int neighbours() const { return neighbours_; }
    // Rank weights (the farthest neighbour dropped) when K > 4 or K < P.
    bool useRankWeights() const { return useRankWeights_; }

private:
    DistanceFieldDomain() = default;

    std::unique_ptr<DistanceGrid> field_;
    bool hasClosestPoints_ = false;
    int numProxies_ = 0;
    std::vector<float> restPositions_;
    std::unique_ptr<PaddedModalMatrix> proxyModes_;
    std::unique_ptr<PaddedModalMatrix> gradientModes_;
    int neighbours_ = 0;
    bool useRankWeights_ = false;
};
