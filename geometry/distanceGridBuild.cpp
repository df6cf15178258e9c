// The computations of DistanceGrid and ClosestPointGrid: fill the grid from a
// triangle mesh (or an OBJ file) through the distance-field computation.

#include "geometry/closestPointGrid.h"
#include "geometry/distanceFieldComputation.h"
#include "geometry/distanceGrid.h"

#include <utility>

int DistanceGrid::computeField(bool signedField, ClosestPointGrid* closestGrid, const PolygonMesh& mesh,
                               int resolution, int maxTriangleCountPerCell, int maxOctreeDepth) {
    maxTriangleCountPerCell_ = maxTriangleCountPerCell;
    maxOctreeDepth_ = maxOctreeDepth;
    DistanceFieldRequest request;
    request.resolution = resolution;
    request.maxTriangleCountPerCell = maxTriangleCountPerCell;
    request.maxOctreeDepth = maxOctreeDepth;
    request.boxExpansionRatio = boxExpansionRatio_;
    request.cubicBox = cubicBox_;
    request.closestPoints = closestGrid != nullptr;
    ComputedDistanceField field;
    const int status = signedField ? computeSignedDistanceField(mesh, request, field)
                                   : computeUnsignedDistanceField(mesh, request, field);
    // Nothing is stored when the mesh was refused; the values computed so far
    // when the sweep failed.
    if (field.values.empty()) return status;
    setField(resolution, field.boxMin, field.boxMax, std::move(field.values));
    if (closestGrid) closestGrid->setClosestPoints(std::move(field.closestPoints));
    return status;
}

int DistanceGrid::buildUnsignedField(const PolygonMesh& mesh, int resolution, int maxTriangleCountPerCell,
                                     int maxOctreeDepth) {
    return computeField(false, nullptr, mesh, resolution, maxTriangleCountPerCell, maxOctreeDepth);
}

int DistanceGrid::buildSignedField(const PolygonMesh& mesh, int resolution, int maxTriangleCountPerCell,
                                   int maxOctreeDepth) {
    return computeField(true, nullptr, mesh, resolution, maxTriangleCountPerCell, maxOctreeDepth);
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
    return computeField(false, this, mesh, resolution, maxTriangleCountPerCell, maxOctreeDepth);
}

int ClosestPointGrid::buildSignedField(const PolygonMesh& mesh, int resolution, int maxTriangleCountPerCell,
                                       int maxOctreeDepth) {
    return computeField(true, this, mesh, resolution, maxTriangleCountPerCell, maxOctreeDepth);
}
