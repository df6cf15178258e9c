#pragma once
// A distance field sampled at the vertices of a regular grid of N cells per
// axis over an axis-aligned box: (N+1)^3 float values, vertex (i, j, k) at
// index i + (N+1)*(j + (N+1)*k), x fastest. Loaded from (and saved to) the
// binary distance field file; geometry work is in double precision.

#include <array>
#include <cstddef>
#include <vector>

class ClosestPointGrid;
class PolygonMesh;

class DistanceGrid {
public:
    DistanceGrid();
    virtual ~DistanceGrid();
    DistanceGrid(const DistanceGrid&) = delete;
    DistanceGrid& operator=(const DistanceGrid&) = delete;

    // Compute the field of a triangle mesh (or of an OBJ file, read verbosely)
    // on a resolution^3 grid over a cube box around it. 0 on success; 1 the
    // mesh has a boundary and 2 its faces are not consistently oriented
    // (signed only); 3 no triangle found within the guaranteed radius, or no
    // triangles at all; 4 a resolution below 1 or a field that would not fit
    // in memory. The mesh is not changed.
    virtual int buildUnsignedField(const PolygonMesh& mesh, int resolution, int maxTriangleCountPerCell,
                                   int maxOctreeDepth);
    virtual int buildUnsignedField(const char* objFilename, int resolution, int maxTriangleCountPerCell,
                                   int maxOctreeDepth);
    virtual int buildSignedField(const PolygonMesh& mesh, int resolution, int maxTriangleCountPerCell,
                                 int maxOctreeDepth);
    virtual int buildSignedField(const char* objFilename, int resolution, int maxTriangleCountPerCell,
                                 int maxOctreeDepth);

    // 0 on success; 1 when the file cannot be opened, holds the other kind
    // of field, or is truncated or inconsistent. On failure the grid is left
    // as it was.
    virtual int load(const char* filename);
    // Always writes single precision (a request for double only prints a
    // warning); returns 0, or 1 when the file cannot be written.
    virtual int save(const char* filename, bool doublePrecision);
    // Reports grid neighbours whose values differ by more than their
    // distance; true when there are none. An empty grid, or one holding a
    // value that is not finite, fails.
    virtual bool sanityCheck();
    // Allocates (new[]) a copy of the values, stores it in *out and returns
    // it; the caller owns it.
    virtual float* copyValues(float** out) const;

    // The smallest value on the six boundary faces of the grid; not a
    // number for an empty grid.
    float minimumBoundaryValue() const;

    // Replaces the whole field; values holds (N+1)^3 entries in the grid
    // layout. Used by code that computes fields directly.
    void setField(int resolution, const std::array<double, 3>& boxMin,
                  const std::array<double, 3>& boxMax, std::vector<float> values);

    int resolution() const { return resolution_; }
    std::size_t numVertices() const { return values_.size(); }
    const float* values() const { return values_.data(); }
    float value(int i, int j, int k) const { return values_[vertexIndex(i, j, k)]; }
    std::size_t vertexIndex(int i, int j, int k) const {
        const std::size_t n = static_cast<std::size_t>(resolution_) + 1;
        return static_cast<std::size_t>(i) + n * (static_cast<std::size_t>(j) + n * static_cast<std::size_t>(k));
    }

    const std::array<double, 3>& boxMin() const { return boxMin_; }
    const std::array<double, 3>& boxMax() const { return boxMax_; }
    const std::array<double, 3>& side() const { return side_; }
    const std::array<double, 3>& gridSpacing() const { return gridSpacing_; }
    const std::array<double, 3>& inverseGridSpacing() const { return inverseGridSpacing_; }

    int maxTriangleCountPerCell() const { return maxTriangleCountPerCell_; }
    int maxOctreeDepth() const { return maxOctreeDepth_; }
    double boxExpansionRatio() const { return boxExpansionRatio_; }
    bool automaticBox() const { return automaticBox_; }
    bool cubicBox() const { return cubicBox_; }

protected:
    // Sets resolution and box and derives side, spacing and inverse spacing.
    void setBox(int resolution, const std::array<double, 3>& boxMin, const std::array<double, 3>& boxMax);
    // Writes the file; closestPoints, when given, makes it the closest-point
    // kind and follows the values.
    int writeFile(const char* filename, bool doublePrecision, const std::vector<float>* closestPoints) const;
    // The neighbour-distance check shared by both kinds; prints its report.
    bool checkNeighbourChanges() const;
    // The computation behind every build operation: stores the octree
    // parameters, computes, and keeps what was produced (closest points too
    // when closestGrid is given).
    int computeField(bool signedField, ClosestPointGrid* closestGrid, const PolygonMesh& mesh, int resolution,
                     int maxTriangleCountPerCell, int maxOctreeDepth);

    int maxTriangleCountPerCell_;
    int resolution_;
    int maxOctreeDepth_;
    double boxExpansionRatio_;
    bool automaticBox_;
    bool cubicBox_;
    std::vector<float> values_;
    std::array<double, 3> boxMin_;
    std::array<double, 3> boxMax_;
    std::array<double, 3> side_;
    std::array<double, 3> gridSpacing_;
    std::array<double, 3> inverseGridSpacing_;
};
