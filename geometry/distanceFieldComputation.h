#pragma once
// Computation of distance fields from triangle meshes: the grid values (and
// optionally the closest surface points) of the unsigned or signed distance
// to a mesh, on a cube box around it. DistanceGrid and ClosestPointGrid build
// their fields through these functions.
//
// Grid vertices are visited in serpentine order, each search radius carried
// over from the previous vertex. The work is split into slabs of constant k
// that run on several threads; every slab starts with exactly the radius the
// single serpentine walk would carry into it, so the values, the messages
// and the files written are the same for any number of threads (only the
// progress bar's times differ).

#include "io/processShare.h"
#include "mesh/polygonMesh.h"

#include <array>
#include <vector>

struct DistanceFieldRequest {
    int resolution = 0;
    int maxTriangleCountPerCell = 0;
    int maxOctreeDepth = 0;
    double boxExpansionRatio = 1.5;
    bool cubicBox = true;
    bool closestPoints = false;
};

struct ComputedDistanceField {
    std::array<double, 3> boxMin{}, boxMax{};
    std::vector<float> values;         // (N+1)^3, empty when refused before the sweep
    std::vector<float> closestPoints;  // 3 (N+1)^3 when requested
};

// 0 on success; 3 when no triangle was found within the guaranteed radius,
// the mesh has no triangles or reaches past the range of floats; 4 when the resolution is below 1 or the field
// would not fit in memory (nothing is computed then); 5 when the field is
// shared among processes and another one failed. The values computed
// before a failure stay.
int computeUnsignedDistanceField(const PolygonMesh& mesh, const DistanceFieldRequest& request,
                                 ComputedDistanceField& field);
// As above, and 1 when the mesh has a boundary, 2 when its faces are not
// consistently oriented.
int computeSignedDistanceField(const PolygonMesh& mesh, const DistanceFieldRequest& request,
                               ComputedDistanceField& field);

// Worker threads of the computations of this process (at least 1; the
// default is the number of cores).
void setDistanceFieldThreads(int count);
int distanceFieldThreads();

// The slabs of the computations of this process shared with the other
// processes of a job (by default this process does them all); only process
// 0's field is then complete.
void setDistanceFieldShare(const ProcessShare& share);
