#pragma once
// A distance grid that also stores, per grid vertex, the position of the
// surface point closest to it: 3 floats per vertex, same index as the value.

#include "geometry/distanceGrid.h"

class ClosestPointGrid : public DistanceGrid {
public:
    ClosestPointGrid();
    ~ClosestPointGrid() override;

    // The computations also keep the closest surface point of every vertex.
    using DistanceGrid::buildSignedField;
    using DistanceGrid::buildUnsignedField;
    int buildUnsignedField(const PolygonMesh& mesh, int resolution, int maxTriangleCountPerCell,
                           int maxOctreeDepth) override;
    int buildSignedField(const PolygonMesh& mesh, int resolution, int maxTriangleCountPerCell,
                         int maxOctreeDepth) override;

    // 0 on success; 1 when the file cannot be opened, is a plain distance
    // grid, or is truncated or inconsistent.
    int load(const char* filename) override;
    int save(const char* filename, bool doublePrecision) override;
    // The neighbour check, then: no value may exceed the distance from its
    // vertex to its stored closest point.
    bool sanityCheck() override;

    // Replaces the closest points; 3*(N+1)^3 floats in the grid layout.
    void setClosestPoints(std::vector<float> closestPoints);

    const float* closestPoints() const { return closestPoints_.data(); }
    const float* closestPoint(int i, int j, int k) const { return closestPoints_.data() + 3 * vertexIndex(i, j, k); }

protected:
    std::vector<float> closestPoints_;
};
