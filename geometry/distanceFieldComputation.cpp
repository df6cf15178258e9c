/*
 * Turns a triangle mesh into a grid of distances, with the closest surface points on request. Both
 * entry points end in computeWithOctree, which refuses unusable input, builds an octree, derives
 * the grid from the octree's box and hands a zeroed field to the sweep. The unsigned path goes
 * there directly; the signed one first triangulates its copy and demands a closed, consistently
 * oriented surface. The thread count and the process share are settings of the whole process, read
 * while a computation runs, so they must be set before it starts.
 */
#include "geometry/distanceFieldComputation.h"

#include "geometry/distanceFieldSweep.h"
#include "io/memoryBudget.h"
#include "mesh/halfEdgeMesh.h"

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>
#include <utility>

namespace {
std::atomic<int> configuredThreads{0};  // 0: one per core
// Set before a computation by the thread that runs it.
ProcessShare configuredShare;

void printPoint(const Vec3d& p) { std::cout << "[" << p.x << " " << p.y << " " << p.z << "]"; }

bool isFinite(const Vec3d& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// A mesh that gives the octree no triangle (or no finite box) would make the
// radius doubling of the sweep go on forever: refuse it.
template <class Triangle>
bool refuseEmptyOctree(const TriangleOctree<Triangle>& octree) {
    // Tested before the box, so that an empty mesh gets its own message whatever its root box
    // holds.
    if (octree.numTriangles() == 0) {
        std::cout << "Error: the mesh has no triangles; a distance field cannot be computed." << std::endl;
        return true;
    }
    if (!isFinite(octree.root().box.bmin()) || !isFinite(octree.root().box.bmax())) {
        std::cout << "Error: the mesh has vertex positions that are not finite numbers; a distance field cannot be "
                     "computed."
                  << std::endl;
        return true;
    }
    return false;
}

// The values (at most the box's diagonal) and closest points (inside the
// box) are stored as floats: a box past their range would fill the field
// with infinities.
bool refuseBoxBeyondFloats(const BoundingBox& box, const Vec3d& side) {
    // The diagonal bounds the distances and the corner coordinates bound the closest points, so
    // the largest of them covers both arrays. An infinite diagonal fails the comparison below as
    // well.
    const double reach = std::max({norm(side), std::fabs(box.bmin().x), std::fabs(box.bmin().y),
                                   std::fabs(box.bmin().z), std::fabs(box.bmax().x), std::fabs(box.bmax().y),
                                   std::fabs(box.bmax().z)});
    if (reach <= FLT_MAX) return false;
    std::cout << "Error: the mesh reaches " << reach
              << ", too far for a distance field of floats; a distance field cannot be computed." << std::endl;
    return true;
}

// A resolution below 1 has no grid, and one whose values (and closest
// points) would not fit in memory is refused before the octree is built.
bool refuseResolution(const DistanceFieldRequest& request) {
    if (request.resolution < 1) {
        std::cout << "Error: the resolution of a distance field must be at least 1 (it is " << request.resolution
                  << ")." << std::endl;
        return true;
    }
    // Widened before the addition and the products, which would otherwise be done in int.
    // Resolution 256 has 257 vertices per axis, 16974593 in all: 67898372 bytes of values, or four
    // times that with closest points, which add three floats per vertex.
    const std::uint64_t side = static_cast<std::uint64_t>(request.resolution) + 1;
    const std::uint64_t bytes = side * side * side * sizeof(float) * (request.closestPoints ? 4 : 1);
    const std::string what = "a distance field of resolution " + std::to_string(request.resolution);
    return !fitsInMemoryOrSay(bytes, what.c_str());
}

template <class Triangle>
int computeWithOctree(PolygonMesh mesh, const DistanceFieldRequest& request, ComputedDistanceField& field,
                      const char* successMessage) {
    // The only resolution check of the unsigned path; the signed path has already made it before
    // its mesh checks.
    if (refuseResolution(request)) return 4;
    std::printf("Preparing to build the octree. Max triangle count per cell: %d . Max depth: %d .\n",
                request.maxTriangleCountPerCell, request.maxOctreeDepth);
    std::fflush(stdout);
    // The mesh is moved into the octree, so it must not be used after this line.
    TriangleOctree<Triangle> octree(std::move(mesh), request.maxTriangleCountPerCell, request.maxOctreeDepth, 1,
                                    distanceFieldThreads());
    if (refuseEmptyOctree(octree)) return 3;

    // A copy: cubing and expanding it leave the octree's own root box as it was.
    BoundingBox box = octree.root().box;
    if (request.cubicBox) box.MakeCubic();
    box.ScaleAboutCenter(request.boxExpansionRatio);
    const int n = request.resolution;
    const Vec3d side = box.bmax() - box.bmin();
    if (refuseBoxBeyondFloats(box, side)) return 3;
    const double inverseResolution = 1.0 / n;
    // The grid takes the minimum corner, the cell size per axis and the diagonal. A side of 2 at
    // resolution 4 gives cells of 0.5 and 5 vertices along that axis.
    SweepGrid grid{n, box.bmin(), side * inverseResolution, norm(side)};
    for (int a = 0; a < 3; ++a) {
        field.boxMin[a] = box.bmin()[a];
        field.boxMax[a] = box.bmax()[a];
    }
    std::cout << "Computing the distance field..." << std::endl << "Corners of the bounding box are:" << std::endl;
    std::cout << "  ";
    printPoint(box.bmin());
    std::cout << std::endl << "  ";
    printPoint(box.bmax());
    std::cout << std::endl;

    const std::size_t vertices = static_cast<std::size_t>(n + 1) * (n + 1) * (n + 1);
    // The arrays get their full size here, before the sweep that fills them.
    field.values.assign(vertices, 0.0f);
    if (request.closestPoints) field.closestPoints.assign(3 * vertices, 0.0f);
    ClosestTriangleSearch<Triangle> search(octree, distanceFieldThreads());
    int status = sweepDistanceField(search, grid, field, distanceFieldThreads(), configuredShare);
    // The field is not cleared on failure: its box and whatever the sweep stored stay with the
    // caller.
    if (status != 0) return status;
    std::cout << successMessage << std::endl;
    return 0;
}

void printBoundaryReport(const PolygonMesh& mesh, const HalfEdgeMesh& halfEdges) {
    // Reads element 0 of the boundary list, so call this only when hasBoundary() is true.
    const HalfEdge& first = halfEdges.halfEdge(halfEdges.boundaryHalfEdges()[0]);
    std::cout << "Error: mesh has boundary. Signed distance field is ill-defined." << std::endl;
    std::cout << "  Num boundary edges: " << halfEdges.numBoundaryHalfEdges() << std::endl;
    std::cout << "  A boundary edge: ";
    printPoint(mesh.vertex(first.startVertex));
    std::cout << " ";
    printPoint(mesh.vertex(first.endVertex));
    std::cout << std::endl;
}
}  // namespace

void setDistanceFieldShare(const ProcessShare& share) { configuredShare = share; }

// A negative count is stored as 0, which selects the default of one thread per core.
void setDistanceFieldThreads(int count) { configuredThreads = std::max(count, 0); }

int distanceFieldThreads() {
    int count = configuredThreads.load();
    if (count > 0) return count;
    // hardware_concurrency may return 0 when the number of cores is unknown; the maximum turns
    // that into one thread.
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

int computeUnsignedDistanceField(const PolygonMesh& mesh, const DistanceFieldRequest& request,
                                 ComputedDistanceField& field) {
    // The octree works on its own copy of the mesh.
    return computeWithOctree<CollisionTriangle>(mesh, request, field, "Unsigned distance field successfully computed...");
}

int computeSignedDistanceField(const PolygonMesh& mesh, const DistanceFieldRequest& request,
                               ComputedDistanceField& field) {
    // Refused before the mesh checks, which may end the program.
    if (refuseResolution(request)) return 4;
    // Triangulating changes the mesh, so it is done on a copy, which is later moved into the
    // octree.
    PolygonMesh copy(mesh);
    if (!copy.isTriangular()) {
        std::printf("Mesh was not triangular. Triangulating...");
        std::fflush(stdout);
        copy.triangulate();
        std::printf(" done\n");
    }
    int flips = 0;
    {
        // The inner block releases the half-edge structure before the octree is built; flips is
        // declared outside because it is read afterwards. The boundary is tested first, so a mesh
        // that is both open and inconsistently oriented returns 1, not 2.
        HalfEdgeMesh halfEdges(copy, true, &flips);
        std::cout << "Number of distinct connected components: " << halfEdges.connectedComponents() << std::endl;
        std::cout << "Checking if mesh has no boundary..." << std::endl;
        if (halfEdges.hasBoundary()) {
            printBoundaryReport(copy, halfEdges);
            return 1;
        }
    }
    std::cout << "Mesh has no boundary (i.e. is closed surface)." << std::endl;
    std::cout << "Checking if input mesh is oriented consistently...";
    if (flips != 0) {
        std::cout << " no." << std::endl;
        std::cout << "Error: triangles in the input mesh are not oriented consistently." << std::endl;
        return 2;
    }
    std::cout << " yes." << std::endl;
    return computeWithOctree<PseudonormalTriangle>(std::move(copy), request, field,
                                                   "Signed distance field successfully computed...");
}
