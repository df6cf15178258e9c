// The computations of DistanceGrid and ClosestPointGrid: fill the grid from a
// triangle mesh (or an OBJ file) through the distance-field computation.

#include "geometry/closestPointGrid.h"
#include "geometry/distanceFieldComputation.h"
#include "geometry/distanceGrid.h"

#include <utility>

namespace {
using Computation = int (*)(const PolygonMesh&, const DistanceFieldRequest&, ComputedDistanceField&);

// Runs the computation and stores what it produced: nothing when the mesh
// was refused, the values computed so far when the sweep failed.
int computeInto(DistanceGrid& grid, ClosestPointGrid* closestGrid, Computation compute, const PolygonMesh& mesh,
                int resolution, int maxTriangleCountPerCell, int maxOctreeDepth) {
    DistanceFieldRequest request;
    request.resolution = resolution;
    request.maxTriangleCountPerCell = maxTriangleCountPerCell;
    request.maxOctreeDepth = maxOctreeDepth;
    request.boxExpansionRatio = grid.boxExpansionRatio();
    request.cubicBox = grid.cubicBox();
    request.closestPoints = closestGrid != nullptr;
    ComputedDistanceField field;
    int status = compute(mesh, request, field);
    if (field.values.empty()) return status;
    grid.setField(resolution, field.boxMin, field.boxMax, std::move(field.values));
    if (closestGrid) closestGrid->setClosestPoints(std::move(field.closestPoints));
    return status;
}
}  // namespace

int DistanceGrid::buildUnsignedField(const PolygonMesh& mesh, int resolution, int maxTriangleCountPerCell,
                                     int maxOctreeDepth) {
    maxTriangleCountPerCell_ = maxTriangleCountPerCell;
    maxOctreeDepth_ = maxOctreeDepth;
    return computeInto(*this, nullptr, computeUnsignedDistanceField, mesh, resolution, maxTriangleCountPerCell,
                       maxOctreeDepth);
}

int DistanceGrid::buildSignedField(const PolygonMesh& mesh, int resolution, int maxTriangleCountPerCell,
                                   int maxOctreeDepth) {
    maxTriangleCountPerCell_ = maxTriangleCountPerCell;
    maxOctreeDepth_ = maxOctreeDepth;
    return computeInto(*this, nullptr, computeSignedDistanceField, mesh, resolution, maxTriangleCountPerCell,
                       maxOctreeDepth);
}

// The file forms read the mesh and call the mesh forms, which a
// ClosestPointGrid overrides. A read error propagates as ObjFileException.
int DistanceGrid::buildUnsignedField(const char* objFilename, int resolution, int maxTriangleCountPerCell,
                                     int maxOctreeDepth) {
    PolygonMesh mesh(objFilename, true);
    return buildUnsignedField(mesh, resolution, maxTriangleCountPerCell, maxOctreeDepth);
}

int DistanceGrid::buildSignedField(const char* objFilename, int resolution, int maxTriangleCountPerCell,
                                   int maxOctreeDepth) {
    PolygonMesh mesh(objFilename, true);
    return buildSignedField(mesh, resolution, maxTriangleCountPerCell, maxOctreeDepth);
}

int ClosestPointGrid::buildUnsignedField(const PolygonMesh& mesh, int resolution, int maxTriangleCountPerCell,
                                         int maxOctreeDepth) {
    maxTriangleCountPerCell_ = maxTriangleCountPerCell;
    maxOctreeDepth_ = maxOctreeDepth;
    return computeInto(*this, this, computeUnsignedDistanceField, mesh, resolution, maxTriangleCountPerCell,
                       maxOctreeDepth);
}

int ClosestPointGrid::buildSignedField(const PolygonMesh& mesh, int resolution, int maxTriangleCountPerCell,
                                       int maxOctreeDepth) {
    maxTriangleCountPerCell_ = maxTriangleCountPerCell;
    maxOctreeDepth_ = maxOctreeDepth;
    return computeInto(*this, this, computeSignedDistanceField, mesh, resolution, maxTriangleCountPerCell,
                       maxOctreeDepth);
}
