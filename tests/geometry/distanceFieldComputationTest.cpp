/*
 * Builds signed and unsigned distance fields of small meshes and checks them against distances
 * found in other ways. Formulas serve for the cube and the sphere; for harder meshes
 * `serpentineReference` visits the grid one point at a time, and its field must be matched
 * exactly, not within a tolerance. Builds run through `runCaptured`, which pairs the returned
 * status with the printed text. Status 0 is success, and the refusal tests also check that the
 * grid stayed empty. The thread count outlives a single build, so tests that set it do so through
 * `ThreadCount`, which puts it back.
 */
#include "geometry/closestPointGrid.h"
#include "geometry/collisionTriangle.h"
#include "geometry/distanceFieldComputation.h"
#include "geometry/distanceGrid.h"
#include "geometry/triangleOctree.h"

#include "mesh/sphereMesh.h"
#include "mesh/testMeshes.h"
#include "support/captureStdout.h"
#include "support/progressLines.h"
#include "support/tempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <regex>
#include <type_traits>

using testing::EndsWith;
using testing::HasSubstr;
using testing::Not;

namespace {
Vec3d gridPoint(const DistanceGrid& g, int i, int j, int k) {
    return {g.boxMin()[0] + i * g.gridSpacing()[0], g.boxMin()[1] + j * g.gridSpacing()[1],
            g.boxMin()[2] + k * g.gridSpacing()[2]};
}

// Signed distance to the axis-aligned unit cube [0, 1]^3.
double cubeDistance(const Vec3d& p) {
    // Outside, the squared overshoots of the axes add up; inside, the nearest face belongs to the
    // axis with the largest, least negative `d`. The centre has d = -0.5 on each axis and gives
    // -0.5. The grid corner at -0.2875 on each axis gives sqrt(3 * 0.2875^2), about 0.498.
    double outside = 0, inside = -1e300;
    for (int a = 0; a < 3; ++a) {
        double d = std::max(-p[a], p[a] - 1);
        outside += std::max(d, 0.0) * std::max(d, 0.0);
        inside = std::max(inside, d);
    }
    return outside > 0 ? std::sqrt(outside) : inside;
}

struct Outcome {
    int status;
    std::string out;
};

template <class F>
Outcome runCaptured(F&& f) {
    Outcome r{};
    r.out = captureStdout([&] { r.status = f(); });
    return r;
}

// Reads the first three corners of each face in group 0, so the mesh must consist of triangles in
// a single group.
std::vector<CollisionTriangle> trianglesOf(const PolygonMesh& mesh) {
    std::vector<CollisionTriangle> all;
    for (const Face& f : mesh.group(0).faces)
        all.emplace_back(mesh.vertex(f[0].positionIndex), mesh.vertex(f[1].positionIndex),
                         mesh.vertex(f[2].positionIndex));
    return all;
}

// The computation as first described, step by step: the serpentine walk, a
// range query per vertex with the carried radius, the first of the smallest
// squared distances, the sign from the closest feature's pseudonormal, and
// its closest point. Returns 0, or 3 where no triangle is below the bound
// (what was computed until then stays).
template <class Triangle>
int serpentineReference(const PolygonMesh& mesh, const DistanceFieldRequest& request, ComputedDistanceField& field) {
    std::unique_ptr<TriangleOctree<Triangle>> octree;
    // Capturing keeps the text printed by the octree's construction out of the test's own output.
    std::string ignored = captureStdout([&] {
        octree = std::make_unique<TriangleOctree<Triangle>>(mesh, request.maxTriangleCountPerCell,
                                                            request.maxOctreeDepth, 1);
    });
    // The box is made cubic before it is scaled, so the spacing comes out equal on the three axes.
    // The tested computation has to use the same box, or the two fields would be sampled at
    // different points.
    BoundingBox box = octree->root().box;
    box.MakeCubic();
    box.ScaleAboutCenter(1.5);
    const int n = request.resolution;
    const Vec3d spacing = (box.bmax() - box.bmin()) * (1.0 / n);
    // A resolution of n means n + 1 points per axis. The cast comes first so that the product is
    // formed in `std::size_t` rather than int. The zeros matter too: after an early return they
    // mark the points the walk did not reach.
    field.values.assign(std::size_t(n + 1) * (n + 1) * (n + 1), 0.0f);
    field.closestPoints.assign(3 * field.values.size(), 0.0f);
    // The walk starts at a corner of the box, and no point of the box is farther away than its
    // diagonal, so the first query reaches every triangle.
    double radius = norm(box.bmax() - box.bmin());
    int i = 0, j = 0, k = 0, di = 1, dj = 1;
    while (k <= n) {
        const Vec3d p = box.bmin() + Vec3d{i * spacing.x, j * spacing.y, k * spacing.z};
        std::vector<const Triangle*> candidates;
        // Doubles the radius until the query returns something. The mesh must have at least one
        // triangle, since otherwise this loop would not end.
        for (octree->rangeQuery(p, radius, candidates); candidates.empty(); octree->rangeQuery(p, radius, candidates))
            radius *= 2;
        // A triangle truly within the radius measures at most radius^2, so twice that leaves slack
        // for candidates a little farther out. With radius 1, distances below about 1.414 are
        // accepted.
        double best = 2 * radius * radius;
        const Triangle* closest = nullptr;
        ClosestFeature feature{};
        Vec3d weights;
        for (const Triangle* t : candidates) {
            Vec3d w;
            ClosestFeature c = t->closestFeatureWithWeights(p, w);
            if (c.squaredDistance < best) {
                best = c.squaredDistance;
                closest = t;
                feature = c;
                weights = w;
            }
        }
        if (!closest) return 3;
        // The root is taken in double and rounded to float once. The radius for the next point is
        // derived from this rounded value, so the rounding is part of the result to be matched.
        float value = static_cast<float>(std::sqrt(best));
        // The branch is compiled for `PseudonormalTriangle` alone, as the unsigned walk needs no
        // pseudonormals. A dot product of exactly zero keeps the value positive.
        if constexpr (std::is_same_v<Triangle, PseudonormalTriangle>)
            if (dot(p - closest->featurePoint(feature.feature), closest->pseudonormal(feature.feature)) < 0) value = -value;
        // i runs fastest, then j, then k. With n = 2 the middle point (1, 1, 1) has index 1 + 3 *
        // (1 + 3 * 1) = 13 of 0 to 26.
        const std::size_t index = i + std::size_t(n + 1) * (j + std::size_t(n + 1) * k);
        field.values[index] = value;
        const Vec3d c = closest->pointFromWeights(weights);
        for (int a = 0; a < 3; ++a) field.closestPoints[3 * index + a] = static_cast<float>(c[a]);
        double step = spacing.x;
        // At the end of a row i is put back and its direction turned, and j moves instead; at the
        // end of a layer the same happens to j, and k moves. So each move is one spacing along one
        // axis. With n = 2 the walk goes (1,0,0), (2,0,0), (2,1,0), (1,1,0). Jumping back to the
        // start of a row would break the radius bound below, which assumes a single step.
        i += di;
        if (i < 0 || i > n) {
            i -= di;
            di = -di;
            j += dj;
            step = spacing.y;
            if (j < 0 || j > n) {
                j -= dj;
                dj = -dj;
                ++k;
                step = spacing.z;
            }
        }
        // Moving by `step` changes the distance to the mesh by at most `step`, so the nearest
        // triangle of the next point lies within |value| + step. The extra hundredth of a step
        // absorbs rounding. The absolute value is needed because points inside carry a negative
        // sign.
        radius = std::fabs(value) + 1.01 * step;
    }
    return 0;
}

// Restores the default thread count when a test ends.
struct ThreadCount {
    explicit ThreadCount(int n) { setDistanceFieldThreads(n); }
    // As a destructor this also runs when a failed ASSERT leaves the test early, so later tests do
    // not inherit the count.
    ~ThreadCount() { setDistanceFieldThreads(0); }
};
}  // namespace

TEST(DistanceFieldComputation, UnitCubeOfResolutionTwo) {
    PolygonMesh cube = unitCubeMesh();
    DistanceGrid signedGrid, unsignedGrid;
    Outcome s = runCaptured([&] { return signedGrid.buildSignedField(cube, 2, 1, 5); });
    Outcome u = runCaptured([&] { return unsignedGrid.buildUnsignedField(cube, 2, 1, 5); });
    // The values are read below, so a failed build has to end the test here.
    ASSERT_EQ(s.status, 0) << s.out;
    ASSERT_EQ(u.status, 0) << u.out;
    for (const DistanceGrid* g : {&signedGrid, &unsignedGrid}) {
        EXPECT_EQ(g->resolution(), 2);
        EXPECT_EQ(g->numVertices(), 27u);
        EXPECT_EQ(g->maxTriangleCountPerCell(), 1);
        EXPECT_EQ(g->maxOctreeDepth(), 5);
        for (int a = 0; a < 3; ++a) {
            // The half side 0.7875 is 1.5 * 0.525, where 0.525 is the cube's half side enlarged by
            // 5 percent. The spacing at resolution 2 is also 0.7875, which puts grid point (1, 1,
            // 1) at the cube's centre, 0.5 from every face.
            EXPECT_NEAR(g->boxMin()[a], 0.5 - 0.7875, 1e-12);
            EXPECT_NEAR(g->boxMax()[a], 0.5 + 0.7875, 1e-12);
        }
    }
    EXPECT_FLOAT_EQ(signedGrid.value(1, 1, 1), -0.5f);
    EXPECT_FLOAT_EQ(unsignedGrid.value(1, 1, 1), 0.5f);
    for (int k = 0; k <= 2; ++k)
        for (int j = 0; j <= 2; ++j)
            for (int i = 0; i <= 2; ++i) {
                double expected = cubeDistance(gridPoint(signedGrid, i, j, k));
                EXPECT_NEAR(signedGrid.value(i, j, k), expected, 1e-6);
                EXPECT_NEAR(unsignedGrid.value(i, j, k), std::fabs(expected), 1e-6);
            }
    EXPECT_THAT(s.out, HasSubstr("Mesh has no boundary (i.e. is closed surface).\n"
                                 "Checking if input mesh is oriented consistently... yes.\n"
                                 "Preparing to build the octree. Max triangle count per cell: 1 . Max depth: 5 .\n"));
    EXPECT_THAT(s.out, HasSubstr("Computing the distance field...\nCorners of the bounding box are:\n"
                                 "  [-0.2875 -0.2875 -0.2875]\n  [1.2875 1.2875 1.2875]\n"));
    // Elapsed times differ between runs, so the check covers the fixed end of the output.
    EXPECT_THAT(s.out, EndsWith("remaining 0:00\nSigned distance field successfully computed...\n"));
    EXPECT_THAT(u.out, EndsWith("remaining 0:00\nUnsigned distance field successfully computed...\n"));
}

// Into a log the bar writes a line whenever another tenth of the slabs is
// done: 0, 1, 2, 3 of 3 slabs here.
TEST(DistanceFieldComputation, ProgressShowsTheSlabsDone) {
    DistanceGrid grid;
    Outcome s = runCaptured([&] { return grid.buildSignedField(unitCubeMesh(), 2, 4, 4); });
    ASSERT_EQ(s.status, 0);
    std::string percents;
    // The times are matched by shape alone, and the remaining time may contain a question mark.
    // The percentages are cut, not rounded: 2 of 3 slabs is 66.
    std::regex line(R"(Distance field +(\d+)%  elapsed \d+:\d\d  remaining [0-9:?]+\n)");
    for (std::sregex_iterator it(s.out.begin(), s.out.end(), line), end; it != end; ++it) percents += (*it)[1].str() + " ";
    EXPECT_EQ(percents, "0 33 66 100 ") << s.out;
    EXPECT_THAT(s.out, EndsWith("remaining 0:00\nSigned distance field successfully computed...\n"));
}

TEST(DistanceFieldComputation, RefusesOpenAndInconsistentMeshes) {
    std::vector<std::vector<int>> open = unitCubeTriangles();
    open.resize(10);  // the +x side removed
    DistanceGrid grid;
    Outcome r = runCaptured([&] { return grid.buildSignedField(PolygonMesh(unitCubeVertices(), open), 4, 2, 4); });
    EXPECT_EQ(r.status, 1);
    // The removed side was two triangles sharing a diagonal. That diagonal vanishes with them,
    // which leaves the square's 4 sides as boundary edges.
    EXPECT_THAT(r.out, HasSubstr("Error: mesh has boundary. Signed distance field is ill-defined.\n"
                                 "  Num boundary edges: 4\n  A boundary edge: ["));
    EXPECT_EQ(grid.numVertices(), 0u);

    std::vector<std::vector<int>> flipped = unitCubeTriangles();
    // Swapping two corners reverses the triangle's winding but keeps its edges, so the mesh is
    // still closed. It passes the boundary check and is stopped by the orientation check, hence
    // status 2 instead of 1.
    std::swap(flipped[7][1], flipped[7][2]);
    r = runCaptured([&] { return grid.buildSignedField(PolygonMesh(unitCubeVertices(), flipped), 4, 2, 4); });
    EXPECT_EQ(r.status, 2);
    EXPECT_THAT(r.out, HasSubstr("Checking if input mesh is oriented consistently... no.\n"
                                 "Error: triangles in the input mesh are not oriented consistently.\n"));
    EXPECT_EQ(grid.numVertices(), 0u);
}

TEST(DistanceFieldComputation, RefusesAMeshWithoutTriangles) {
    // The two points span a box with volume, so an empty box cannot be what gives this mesh away.
    // It has no boundary edges either, so the signed build must report the lack of triangles
    // itself.
    PolygonMesh points({{0, 0, 0}, {1, 1, 1}}, {});
    DistanceGrid grid;
    Outcome u = runCaptured([&] { return grid.buildUnsignedField(points, 4, 2, 4); });
    EXPECT_EQ(u.status, 3);
    EXPECT_THAT(u.out, HasSubstr("Error: the mesh has no triangles; a distance field cannot be computed.\n"));
    Outcome s = runCaptured([&] { return grid.buildSignedField(points, 4, 2, 4); });
    EXPECT_EQ(s.status, 3);
}

// Values and closest points are stored as floats: a mesh whose box reaches
// past their range would have filled the field with infinities and
// reported success.
TEST(DistanceFieldComputation, RefusesMeshesReachingPastTheFloatRange) {
    struct Case {
        double scale, offset;
        bool refused;
    };
    // The largest float is about 3.4e38. At scale 1e37 the enlarged box reaches 1.2875e37 and
    // fits. At 3e38 the cube itself would fit, but the box reaches about 3.86e38. In the last case
    // the cube is small but lies at x = 1e39, so its closest points could not be stored.
    const Case cases[] = {{1e37, 0.0, false}, {3e38, 0.0, true}, {1.0, 1e39, true}};
    for (const Case& c : cases)
        for (bool isSigned : {false, true}) {
            std::vector<Vec3d> vertices = unitCubeVertices();
            for (Vec3d& v : vertices) v = v * c.scale + Vec3d{c.offset, 0.0, 0.0};
            const PolygonMesh cube(vertices, unitCubeTriangles());
            ClosestPointGrid grid;
            Outcome r = runCaptured([&] {
                return isSigned ? grid.buildSignedField(cube, 2, 2, 4) : grid.buildUnsignedField(cube, 2, 2, 4);
            });
            SCOPED_TRACE(testing::Message() << c.scale << " " << c.offset << (isSigned ? " signed" : " unsigned"));
            if (c.refused) {
                EXPECT_EQ(r.status, 3);
                EXPECT_THAT(r.out, HasSubstr(", too far for a distance field of floats"));
                EXPECT_EQ(grid.numVertices(), 0u);
            } else {
                ASSERT_EQ(r.status, 0);
                for (std::size_t i = 0; i < grid.numVertices(); ++i) ASSERT_TRUE(std::isfinite(grid.values()[i]));
            }
        }
}

// A resolution below 1 has no grid, and one past the machine's memory would
// end in an allocation failure: both are refused with status 4 before
// anything is allocated, for every build operation.
TEST(DistanceFieldComputation, RefusesResolutionsBelowOneAndFieldsPastMemory) {
    const PolygonMesh cube(unitCubeVertices(), unitCubeTriangles());
    struct Case {
        int resolution;
        const char* message;
    };
    // Resolution 2^20 gives a little over 2^60 points. With one float for the value and three for
    // the closest point, 16 bytes each, that is just over 2^64 bytes, so a plain 64-bit product
    // would wrap round to a small number. The expected message stops at "needs " and leaves out
    // the amounts that follow.
    const Case cases[] = {
        {0, "Error: the resolution of a distance field must be at least 1 (it is 0).\n"},
        {-5, "Error: the resolution of a distance field must be at least 1 (it is -5).\n"},
        {1 << 20, "Error: a distance field of resolution 1048576 needs "},
    };
    for (const Case& c : cases)
        for (bool isSigned : {false, true}) {
            ClosestPointGrid grid;
            Outcome r = runCaptured([&] {
                return isSigned ? grid.buildSignedField(cube, c.resolution, 2, 4)
                                : grid.buildUnsignedField(cube, c.resolution, 2, 4);
            });
            EXPECT_EQ(r.status, 4) << c.resolution;
            EXPECT_THAT(r.out, HasSubstr(c.message));
            EXPECT_EQ(grid.numVertices(), 0u);
        }
}

// A finely tessellated sphere: every value is within the tessellation's
// deviation from the analytic distance, the sign is the mesh's own inside
// test, and every closest point lies on the mesh at the stored distance.
TEST(DistanceFieldComputation, SignedSphereAgainstTheAnalyticDistance) {
    const double radius = 0.8;
    PolygonMesh sphere = makeSphereMesh(24, radius, 0.0);
    std::vector<CollisionTriangle> triangles = trianglesOf(sphere);
    // The flat triangles cut below the sphere; the one nearest the centre shows by how much. The
    // mesh lies between the radii `radius - deviation` and `radius`, so its distances differ from
    // norm(p) - radius by at most `deviation`.
    double deviation = 0;
    for (const CollisionTriangle& t : triangles)
        deviation = std::max(deviation, radius - std::sqrt(t.closestFeature({0, 0, 0}).squaredDistance));
    ClosestPointGrid grid;
    Outcome r = runCaptured([&] { return grid.buildSignedField(sphere, 16, 8, 7); });
    ASSERT_EQ(r.status, 0) << r.out;
    const int n = grid.resolution();
    for (int k = 0; k <= n; ++k)
        for (int j = 0; j <= n; ++j)
            for (int i = 0; i <= n; ++i) {
                Vec3d p = gridPoint(grid, i, j, k);
                float value = grid.value(i, j, k);
                EXPECT_LE(std::fabs(value - (norm(p) - radius)), deviation + 1e-6);
                // Inside the convex mesh: behind the plane of every face.
                bool inside = std::all_of(triangles.begin(), triangles.end(), [&](const CollisionTriangle& t) {
                    // The normal is not scaled to unit length because the sign of the dot product
                    // is all that is used. It points outwards as long as the corners run
                    // counterclockwise seen from outside.
                    Vec3d normal = cross(t.vertex(1) - t.vertex(0), t.vertex(2) - t.vertex(0));
                    return dot(p - t.vertex(0), normal) < 0;
                });
                EXPECT_EQ(value < 0, inside) << i << " " << j << " " << k;
                const float* c = grid.closestPoint(i, j, k);
                Vec3d closest{c[0], c[1], c[2]};
                // This check and the next belong together: a point at the stored distance from `p`
                // need not lie on the mesh, and a point on the mesh need not be at that distance.
                EXPECT_NEAR(norm(p - closest), std::fabs(value), 1e-6);
                double onMesh = 1e300;
                for (const CollisionTriangle& t : triangles)
                    onMesh = std::min(onMesh, t.closestFeature(closest).squaredDistance);
                EXPECT_LE(std::sqrt(onMesh), 1e-6);
            }
}

TEST(DistanceFieldComputation, ThreadCountChangesNothing) {
    PolygonMesh bumpy = makeSphereMesh(14, 1.0, 0.3);
    ComputedDistanceField fields[3];
    std::string outputs[3];
    const int threads[3] = {1, 2, 3};
    for (int t = 0; t < 3; ++t) {
        // Declared inside the loop, so the default count is back before the next round sets its
        // own.
        ThreadCount count(threads[t]);
        DistanceFieldRequest request;
        request.resolution = 12;
        request.maxTriangleCountPerCell = 6;
        request.maxOctreeDepth = 6;
        request.closestPoints = true;
        Outcome r = runCaptured([&] { return computeSignedDistanceField(bumpy, request, fields[t]); });
        ASSERT_EQ(r.status, 0);
        // Progress lines carry times and vary from run to run; the rest of the output has to be
        // identical.
        outputs[t] = withoutProgressLines(r.out);
    }
    for (int t = 1; t < 3; ++t) {
        EXPECT_EQ(outputs[t], outputs[0]);
        // Compares the floats for equality, with no tolerance. Resolution 12 gives 13 slabs, which
        // divide evenly by neither 2 nor 3.
        EXPECT_EQ(fields[t].values, fields[0].values);
        EXPECT_EQ(fields[t].closestPoints, fields[0].closestPoints);
    }
}

// The parallel nearest-first computation gives every value, sign and
// closest point of the step-by-step one, also where slivers make the
// triangles' own distances inaccurate and dependent on the search radius.
TEST(DistanceFieldComputation, SameFieldAsTheStepByStepComputation) {
    ThreadCount count(2);
    // The third corner of the last case, a + 0.4 * (b - a), lies on the line from `a` to `b` up to
    // rounding, so the triangle has next to no area.
    const Vec3d a{-0.73757217711164547, -0.67914522676295042, 0.74016342899085896};
    const Vec3d b{0.97420329263749283, 0.87769868993419253, -0.23592888447546601};
    struct Case {
        const char* name;
        PolygonMesh mesh;
        bool closed;
        int resolution, maxTriangles, maxDepth;
    } cases[] = {
        {"bumpy sphere", makeSphereMesh(10, 1.0, 0.3), true, 13, 3, 6},
        // Leaves of dozens of triangles: their bounds are computed in vector
        // registers, full and partial.
        {"finer sphere, large leaves", makeSphereMesh(24, 1.0, 0.2), true, 16, 45, 8},
        {"slivers", sliverTetrahedron(1e-13), true, 13, 3, 6},
        {"exactly flat slivers", sliverTetrahedron(1e-17), true, 13, 3, 6},
        {"nearly collinear triangle", PolygonMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, a, b, a + 0.4 * (b - a)},
                                                   {{0, 1, 2}, {3, 4, 5}}),
         false, 6, 1, 4},
    };
    for (const Case& c : cases) {
        DistanceFieldRequest request;
        request.resolution = c.resolution;
        request.maxTriangleCountPerCell = c.maxTriangles;
        request.maxOctreeDepth = c.maxDepth;
        request.closestPoints = true;
        for (bool isSigned : {true, false}) {
            // An open mesh is refused by the signed build, so it takes part in the unsigned round
            // alone.
            if (isSigned && !c.closed) continue;
            SCOPED_TRACE(testing::Message() << c.name << (isSigned ? " signed" : " unsigned"));
            ComputedDistanceField field;
            Outcome r = runCaptured([&] {
                return isSigned ? computeSignedDistanceField(c.mesh, request, field)
                                : computeUnsignedDistanceField(c.mesh, request, field);
            });
            ASSERT_EQ(r.status, 0) << r.out;
            ComputedDistanceField expected;
            // The triangle type decides whether the reference gives signs. It must return 0, since
            // a walk that stopped early would leave zeros where values are expected.
            ASSERT_EQ(isSigned ? serpentineReference<PseudonormalTriangle>(c.mesh, request, expected)
                               : serpentineReference<CollisionTriangle>(c.mesh, request, expected),
                      0);
            EXPECT_EQ(field.values, expected.values);
            EXPECT_EQ(field.closestPoints, expected.closestPoints);
        }
    }
}

// A nearly collinear triangle measures distances below the true ones; the
// radius carried from such a distance can hold no triangle below the bound.
// The computation then stops where the single walk stops, on any number of
// threads, and keeps only what that walk computed.
TEST(DistanceFieldComputation, FailureKeepsWhatTheSingleWalkComputed) {
    const Vec3d a{0.10264987763524847, -0.85983701003840063, -0.055049917114740055};
    const Vec3d b{0.48552965425752848, -0.61608784742066847, -0.071376984614497929};
    PolygonMesh mesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, a, b, a + 0.4 * (b - a)}, {{0, 1, 2}, {3, 4, 5}});
    DistanceFieldRequest request;
    request.resolution = 6;
    request.maxTriangleCountPerCell = 1;
    request.maxOctreeDepth = 4;
    request.closestPoints = true;
    ComputedDistanceField expected;
    // Makes sure that this mesh really brings the single walk to a stop; without that there would
    // be no failure to compare.
    ASSERT_EQ(serpentineReference<CollisionTriangle>(mesh, request, expected), 3);
    for (int threads : {1, 2}) {
        ThreadCount count(threads);
        ComputedDistanceField field;
        Outcome r = runCaptured([&] { return computeUnsignedDistanceField(mesh, request, field); });
        EXPECT_EQ(r.status, 3);
        // Slabs 0 to 4 of 7 were done: 71%.
        EXPECT_THAT(r.out, HasSubstr("Distance field  71%"));
        // With 7 slabs, 5 done is 71% and 6 done is 85%. The walk stops within the sixth slab,
        // which therefore must not be counted.
        EXPECT_THAT(r.out, Not(HasSubstr("Distance field  85%")));
        EXPECT_THAT(r.out, EndsWith("\nInternal error: did not find any triangle within the guaranteed radius.\n"));
        // The reference holds zeros after the point where it stopped, so anything other threads
        // computed beyond that point must not show in the field.
        EXPECT_EQ(field.values, expected.values) << threads << " threads";
        EXPECT_EQ(field.closestPoints, expected.closestPoints) << threads << " threads";
    }
}

TEST(DistanceFieldComputation, FileFormsReadTheMeshAndReportReadErrors) {
    TempDir dir;
    std::string obj = dir.write("cube.obj", unitCubeObj());
    ClosestPointGrid grid;
    Outcome r = runCaptured([&] { return grid.buildUnsignedField(obj.c_str(), 2, 4, 3); });
    ASSERT_EQ(r.status, 0);
    EXPECT_THAT(r.out, HasSubstr("Parsing .obj file '" + obj + "'.\n"));
    EXPECT_FLOAT_EQ(grid.value(1, 1, 1), 0.5f);
    const float* c = grid.closestPoint(1, 1, 1);
    // The cube's centre is equally far from all six faces, so which one supplies the closest point
    // is left open and just its distance is checked.
    EXPECT_NEAR(norm(Vec3d{c[0], c[1], c[2]} - Vec3d{0.5, 0.5, 0.5}), 0.5, 1e-6);
    std::string missing = dir.file("missing.obj");
    // A mesh that cannot be read is reported by an exception, not by a status. `EXPECT_THROW` sits
    // inside the lambda so that the exception does not pass through `captureStdout`.
    std::string ignored = captureStdout([&] {
        EXPECT_THROW(grid.buildSignedField(missing.c_str(), 2, 4, 3), ObjFileException);
    });
}
