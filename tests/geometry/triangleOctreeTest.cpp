#include "geometry/closestTriangleSearch.h"
#include "geometry/triangleOctree.h"

#include "mesh/deathTestOutput.h"
#include "mesh/sphereMesh.h"
#include "mesh/testMeshes.h"
#include "support/captureStdout.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <random>

using testing::HasSubstr;

namespace {
const char* kOverflowFormat = "Warning: cube max depth (%d) reached with more triangles per cell (%d) than requested (%d)\n";

std::string overflowLine(int depth, int count, int requested) {
    char line[160];
    std::snprintf(line, sizeof line, kOverflowFormat, depth, count, requested);
    return line;
}

int countOf(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// The specified candidate search: every triangle of the range query, the
// first of the smallest squared distances below 2 radius^2 wins.
template <class Triangle>
typename ClosestTriangleSearch<Triangle>::Result referenceSearch(const TriangleOctree<Triangle>& octree, const Vec3d& p,
                                                                 double radius) {
    std::vector<const Triangle*> candidates;
    octree.rangeQuery(p, radius, candidates);
    typename ClosestTriangleSearch<Triangle>::Result result;
    double best = 2 * radius * radius;
    for (const Triangle* t : candidates) {
        ClosestFeature c = t->closestFeature(p);
        if (c.squaredDistance < best) {
            best = c.squaredDistance;
            result = {t, c};
        }
    }
    return result;
}
}  // namespace

TEST(TriangleOctree, PlainConstructionOutputAndRootBox) {
    PolygonMesh cube(unitCubeVertices(), unitCubeQuads());
    std::string out = captureStdout([&] {
        CollisionOctree octree(cube, 1, 0, 1);
        EXPECT_EQ(octree.numTriangles(), 12);
        EXPECT_EQ(octree.root().triangles.size(), 12u);
        EXPECT_TRUE(octree.root().isLeaf());
        EXPECT_NEAR(octree.root().box.bmin().x, -0.025, 1e-15);
        EXPECT_NEAR(octree.root().box.bmax().z, 1.025, 1e-15);
    });
    EXPECT_EQ(out,
              "Checking if mesh is triangular... mesh was not triangular: triangulating... done\n"
              "Total number of triangles is: 12\n"
              "Building the octree data structure... \n" +
                  overflowLine(0, 12, 1) +
                  "Total number of cells with more than 1 triangles: 1. Max triangles in such cells: 12.\n");
    EXPECT_FALSE(cube.isTriangular());  // the caller's mesh is not changed
}

TEST(TriangleOctree, PseudonormalConstructionOutput) {
    std::string out = captureStdout([&] { PseudonormalOctree octree(unitCubeMesh(), 12, 0, 1); });
    EXPECT_EQ(out,
              "Checking if mesh is triangular... yes\n"
              "Encountered and removed 0 faces with zero surface area.\n"
              "Total number of triangles is: 12\n"
              "The model tight-fitting cube-shaped bounding box is: \n"
              "xmin: 0 xmax: 1\nymin: 0 ymax: 1\nzmin: 0 zmax: 1\n"
              "Starting the octree creation algorithm...\n"
              "Total number of cells with more than 12 triangles: 0. Max triangles in such cells: 0.\n"
              "Octree creation completed successfully.\n");
}

TEST(TriangleOctree, WarningModes) {
    PolygonMesh cube = unitCubeMesh();
    // Depth 1 and one triangle per cell: all eight octants overflow.
    std::string mode1 = captureStdout([&] { CollisionOctree octree(cube, 1, 1, 1); });
    EXPECT_EQ(countOf(mode1, "Warning: cube max depth (1) reached"), 5);
    EXPECT_THAT(mode1, HasSubstr("(suppressing further max depth warning messages)\n"));
    EXPECT_THAT(mode1, HasSubstr("Total number of cells with more than 1 triangles: 8. Max triangles in such cells: "));
    std::string mode2 = captureStdout([&] { CollisionOctree octree(cube, 1, 1, 2); });
    EXPECT_EQ(countOf(mode2, "Warning: cube max depth (1) reached"), 8);
    EXPECT_THAT(mode2, testing::Not(HasSubstr("Total number of cells")));
    std::string mode0 = captureStdout([&] { CollisionOctree octree(cube, 1, 1, 0); });
    EXPECT_THAT(mode0, testing::Not(HasSubstr("Warning")));
    // A second octree in mode 1 starts counting afresh.
    std::string again = captureStdout([&] { CollisionOctree octree(cube, 1, 1, 1); });
    EXPECT_EQ(again, mode1);
}

// The root's octants built on several threads give the same cells, the
// same triangles in the same order and the same warnings, in order (the
// leaves past the depth limit hold different numbers of triangles).
TEST(TriangleOctree, ThreadCountChangesNothing) {
    const PolygonMesh sphere = makeSphereMesh(12, 1.0, 0.3);
    auto build = [&](int threads, int warningMode, std::vector<Vec3d>& order) {
        return captureStdout([&] {
            PseudonormalOctree octree(sphere, 4, 2, warningMode, threads);
            std::vector<const PseudonormalTriangle*> all;
            octree.rangeQuery({0, 0, 0}, 10.0, all);
            for (const PseudonormalTriangle* t : all) order.push_back(t->vertex(0));
        });
    };
    for (int mode : {1, 2}) {
        std::vector<Vec3d> expectedOrder;
        const std::string expected = build(1, mode, expectedOrder);
        EXPECT_THAT(expected, HasSubstr("Warning: cube max depth (2) reached"));
        for (int threads : {2, 5}) {
            std::vector<Vec3d> order;
            EXPECT_EQ(build(threads, mode, order), expected) << threads << " threads, mode " << mode;
            EXPECT_EQ(order, expectedOrder) << threads << " threads, mode " << mode;
        }
    }
}

int countCells(const OctreeCell<CollisionTriangle>& cell) {
    int n = 1;
    for (const auto& child : cell.children)
        if (child) n += countCells(*child);
    return n;
}

// A hundred copies of one triangle (and one other) cannot be told apart by
// splitting: the octree stops where no octant holds fewer of them, instead
// of copying all of them into about 4^10 cells at depth 10, and the range
// query still returns every copy.
TEST(TriangleOctree, CoincidentTrianglesAreNotSplitPastWhereTheySeparate) {
    std::vector<std::vector<int>> faces(100, std::vector<int>{0, 1, 2});
    faces.push_back({0, 1, 3});
    const PolygonMesh mesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 1}}, faces);
    std::unique_ptr<CollisionOctree> octree;
    captureStdout([&] { octree = std::make_unique<CollisionOctree>(mesh, 80, 10, 0); });
    EXPECT_LT(countCells(octree->root()), 1000);  // 182: cells along the edge the two triangles share
    std::vector<const CollisionTriangle*> found;
    octree->rangeQuery({0.25, 0.25, 0.0}, 0.01, found);
    EXPECT_GE(found.size(), 100u);
}

// Triangles that overlap in one plane but are not coincident: every split
// tells a few apart at their edges while copying the rest into the four
// octants the plane meets, fourfold more cells per level down to maxDepth
// (this mesh took minutes to build before).
TEST(TriangleOctree, TrianglesOverlappingInAPlaneAreNotSplitPastTheRoot) {
    std::vector<Vec3d> vertices;
    std::vector<std::vector<int>> faces;
    for (int k = 0; k < 90; ++k) {
        const double shift = 0.01 * k, z = 0.3;
        const int first = static_cast<int>(vertices.size());
        vertices.insert(vertices.end(), {{-1 + shift, -1, z}, {1, -1 + shift, z}, {0.2, 1 - shift, z}});
        faces.push_back({first, first + 1, first + 2});
    }
    faces.push_back({0, 1, 3});
    vertices.push_back({0.5, 0.5, 1.0});
    const PolygonMesh mesh(vertices, faces);
    std::unique_ptr<CollisionOctree> octree;
    captureStdout([&] { octree = std::make_unique<CollisionOctree>(mesh, 80, 10, 0); });
    EXPECT_LT(countCells(octree->root()), 100);
    std::vector<const CollisionTriangle*> found;
    octree->rangeQuery({0.0, -0.5, 0.3}, 0.01, found);
    EXPECT_GE(found.size(), 90u);
}

TEST(TriangleOctree, RangeQueryReturnsEveryTriangleWithinTheRadius) {
    PolygonMesh sphere = makeSphereMesh(12, 1.0, 0.2);
    std::vector<CollisionTriangle> all;
    for (const Face& f : sphere.group(0).faces)
        all.emplace_back(sphere.vertex(f[0].positionIndex), sphere.vertex(f[1].positionIndex),
                         sphere.vertex(f[2].positionIndex));
    std::string ignored;
    ignored = captureStdout([&] {
        CollisionOctree octree(sphere, 4, 8, 1);
        std::mt19937 rng(3);
        std::uniform_real_distribution<double> u(-1.5, 1.5);
        for (int q = 0; q < 200; ++q) {
            Vec3d p{u(rng), u(rng), u(rng)};
            double radius = 0.05 + 0.5 * std::fabs(u(rng));
            std::vector<const CollisionTriangle*> found;
            octree.rangeQuery(p, radius, found);
            for (const CollisionTriangle& t : all) {
                if (t.closestFeature(p).squaredDistance > radius * radius) continue;
                bool present = std::any_of(found.begin(), found.end(), [&](const CollisionTriangle* c) {
                    return c->vertex(0) == t.vertex(0) && c->vertex(1) == t.vertex(1) && c->vertex(2) == t.vertex(2);
                });
                EXPECT_TRUE(present);
            }
        }
    });
}

// The mesh moved to offset and scaled by scale.
PolygonMesh placed(const PolygonMesh& mesh, double scale, const Vec3d& offset) {
    std::vector<Vec3d> vertices;
    for (int v = 0; v < mesh.numVertices(); ++v) vertices.push_back(scale * mesh.vertex(v) + offset);
    std::vector<std::vector<int>> faces;
    for (int g = 0; g < mesh.numGroups(); ++g)
        for (const Face& f : mesh.group(g).faces) {
            faces.emplace_back();
            for (const FaceVertex& corner : f) faces.back().push_back(corner.positionIndex);
        }
    return PolygonMesh(vertices, faces);
}

// The nearest-first walk must pick the very triangle (and feature) the
// specified search picks, ties included: the cube's grid points are
// equidistant from many triangles, and the sphere's quads are split into
// coplanar pairs. The slivers' distances are not the true ones, so no bound
// may skip them. The bounds are kept in single precision relative to the
// root box, so meshes far from the origin or of extreme sizes are searched
// as well.
TEST(ClosestTriangleSearch, PicksWhatTheRangeQuerySearchPicks) {
    struct Case {
        const char* name;
        PolygonMesh mesh;
        int maxTriangles, maxDepth;
        double scale;  // of the mesh and of the points and radii around it
        Vec3d offset;
    } cases[] = {
        {"cube", unitCubeMesh(), 1, 3, 1.0, {}},
        {"sphere", makeSphereMesh(10, 1.0, 0.0), 3, 6, 1.0, {}},
        {"slivers", sliverTetrahedron(1e-13), 1, 6, 1.0, {}},
        {"bumpy sphere, large leaves", makeSphereMesh(14, 1.0, 0.3), 40, 6, 1.0, {}},
        {"tiny sphere", makeSphereMesh(10, 1.0, 0.2), 3, 6, 1e-30, {}},
        {"huge sphere", makeSphereMesh(10, 1.0, 0.2), 3, 6, 1e30, {}},
        {"sphere far from the origin", makeSphereMesh(10, 1.0, 0.2), 3, 6, 1.0, {1e6, -3e6, 2e6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PolygonMesh mesh = placed(c.mesh, c.scale, c.offset);
        std::unique_ptr<PseudonormalOctree> octree;
        std::string ignored = captureStdout(
            [&] { octree = std::make_unique<PseudonormalOctree>(mesh, c.maxTriangles, c.maxDepth, 0); });
        // Laid out in one walk, or the root's subtrees on threads of their own.
        for (int threads : {1, 3}) {
            SCOPED_TRACE(testing::Message() << threads << " threads");
            ClosestTriangleSearch<PseudonormalTriangle> search(*octree, threads);
            ClosestTriangleSearch<PseudonormalTriangle>::Scratch scratch;
            for (int i = -3; i <= 7; ++i)
                for (int j = -3; j <= 7; ++j)
                    for (int k = -3; k <= 7; ++k) {
                        Vec3d p{0.25 * i, 0.25 * j, 0.25 * k};
                        if (c.mesh.numVertices() > 20) p = p - Vec3d{0.5, 0.5, 0.5};
                        p = c.scale * p + c.offset;
                        for (double radius : {0.3, 0.8, 3.0}) {
                            radius *= c.scale;
                            auto expected = referenceSearch(*octree, p, radius);
                            auto found = search.find(p, radius, scratch);
                            ASSERT_EQ(found.triangle, expected.triangle)
                                << p.x << " " << p.y << " " << p.z << " " << radius;
                            EXPECT_EQ(found.closest.feature, expected.closest.feature);
                            EXPECT_EQ(found.closest.squaredDistance, expected.closest.squaredDistance);
                            std::vector<const PseudonormalTriangle*> list;
                            octree->rangeQuery(p, radius, list);
                            EXPECT_EQ(search.rangeIsEmpty(p, radius), list.empty());
                        }
                    }
        }
    }
}

TEST(TriangleOctreeDeathTest, CancellingFacesAreFatal) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Faces 0 1 2 and 2 1 0 cancel: their vertex pseudonormals are not a number.
    PolygonMesh folded({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}, {2, 1, 0}});
    EXPECT_EXIT((sendStdoutToStderr(), PseudonormalOctree(folded, 10, 2, 1)), testing::ExitedWithCode(1),
                "Error \\(when computing vertex pseudonormals\\): nan encountered.\nVertex: 0");
}
