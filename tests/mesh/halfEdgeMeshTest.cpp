/*
 * Checks that HalfEdgeMesh links the faces of a PolygonMesh into half-edges, pairs those that
 * share an edge, and turns faces around until neighbours agree. The tests make a mesh from small
 * vertex and face lists, run the build with its standard output captured, and compare the links,
 * the counts and the printed report. Building may rewrite the corner order of the mesh it was
 * given, so mesh and half-edges are checked against each other afterwards. Input that cannot be
 * linked or oriented ends the process, which is why those cases run as death tests.
 */
#include "mesh/halfEdgeMesh.h"

#include "mesh/deathTestOutput.h"
#include "mesh/testMeshes.h"
#include "support/captureStdout.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using testing::HasSubstr;

namespace {
std::vector<std::vector<int>> twoTetrahedra() {
    std::vector<std::vector<int>> faces = tetrahedronTriangles();
    // The second copy uses vertices 4 to 7, so the offset of 4 must match the number of vertices
    // that twoTetrahedraVertices puts first. No vertex is shared, which makes two components.
    for (const auto& t : tetrahedronTriangles()) faces.push_back({t[0] + 4, t[1] + 4, t[2] + 4});
    return faces;
}

std::vector<Vec3d> twoTetrahedraVertices() {
    std::vector<Vec3d> v = tetrahedronVertices();
    for (const Vec3d& p : tetrahedronVertices()) v.push_back(p + Vec3d{3, 0, 0});
    return v;
}

struct Built {
    std::string out;
    int flips;
};

// Runs the build on an object constructed with false as its second argument. The report and the
// number of flipped faces come from the same run.
Built build(HalfEdgeMesh& halfEdges) {
    Built b;
    b.out = captureStdout([&] { b.flips = halfEdges.build(); });
    return b;
}

// The structural promises: following next returns after as many steps as
// the face has corners, paired half-edges run in opposite directions.
void expectConsistent(const HalfEdgeMesh& he, const PolygonMesh& mesh) {
    // Holds for open and closed meshes, and must also hold after faces were flipped: the corner
    // numbers stored in a half-edge have to lead to the vertices it names in the mesh as it is
    // now.
    for (const HalfEdge& h : he.halfEdges()) {
        std::size_t corners = mesh.group(h.group).faces[h.face].size();
        int e = h.id;
        for (std::size_t s = 0; s < corners; ++s) e = he.halfEdge(e).next;
        EXPECT_EQ(e, h.id);
        EXPECT_EQ(mesh.face(h.group, h.face)[h.startCorner].positionIndex, h.startVertex);
        EXPECT_EQ(mesh.face(h.group, h.face)[h.endCorner].positionIndex, h.endVertex);
        // A negative opposite marks a boundary half-edge, which has no partner to compare. For the
        // others the link must lead back, and the partner must start where this one ends, which is
        // true only if the two faces are wound the same way.
        if (h.opposite >= 0) {
            EXPECT_EQ(he.halfEdge(h.opposite).opposite, h.id);
            EXPECT_EQ(he.halfEdge(h.opposite).startVertex, h.endVertex);
        }
    }
}
}  // namespace

TEST(HalfEdgeMesh, ClosedTetrahedron) {
    PolygonMesh mesh(tetrahedronVertices(), tetrahedronTriangles());
    HalfEdgeMesh he(mesh, false);
    Built b = build(he);
    EXPECT_EQ(b.flips, 0);
    // Four faces with three half-edges each. The six edges are all shared by two faces, so none is
    // left on the boundary.
    EXPECT_EQ(he.numHalfEdges(), 12);
    EXPECT_EQ(he.numBoundaryHalfEdges(), 0);
    EXPECT_FALSE(he.hasBoundary());
    EXPECT_EQ(he.connectedComponents(), 1);
    expectConsistent(he, mesh);
    // The row of digits holds the number of corners of each face, here four triangles.
    EXPECT_EQ(b.out,
              "Building the half edge data structure...\n"
              "Step 1: Generating the list of half edges...\n"
              "  Processing obj group 'default\n"
              "  Iterating through group faces...\n"
              "3333\n"
              "Step 2: Building correspondence among the half-edges...\n"
              "Boundary edges:  0\n"
              "Step 3: Attempting to orient the faces coherently...\n"
              "Found new connected component. Seed half-edge is: 0\n"
              "Consistent orientation generated. Performed 0 orientation flips.\n"
              "Step 4: For every vertex, caching a half-edge emanating out of it...\n"
              "        For every face, caching a half-edge on it...\n"
              "Half-edge datastructure constructed successfully.\n"
              "Statistics: \n"
              "  Half-edges: 12\n"
              "  Boundary half-edges: 0\n"
              "  Connected components: 1\n");
    // The half-edge cached for a vertex is one that ends there, not one that starts there.
    for (int v = 0; v < 4; ++v) EXPECT_EQ(he.halfEdge(he.vertexHalfEdge(v)).endVertex, v);
    EXPECT_EQ(he.halfEdge(he.faceHalfEdge(0, 2)).face, 2);
}

TEST(HalfEdgeMesh, TwoComponentsGetTwoSeeds) {
    PolygonMesh mesh(twoTetrahedraVertices(), twoTetrahedra());
    HalfEdgeMesh he(mesh, false);
    Built b = build(he);
    EXPECT_EQ(he.connectedComponents(), 2);
    // The first tetrahedron owns half-edges 0 to 11, so the next one without an orientation, and
    // thus the second seed, is 12.
    EXPECT_THAT(b.out, HasSubstr("Seed half-edge is: 0\nFound new connected component. Seed half-edge is: 12\n"));
}

TEST(HalfEdgeMesh, SingleTriangleIsAllBoundary) {
    PolygonMesh mesh(tetrahedronVertices(), {{0, 1, 2}});
    // Starts at a value that no count can have, so the 0 expected below must have been written by
    // the constructor. With true as its second argument the constructor builds at once, so it has
    // to run inside the capture.
    int flips = -1;
    std::string out;
    out = captureStdout([&] {
        HalfEdgeMesh he(mesh, true, &flips);
        EXPECT_TRUE(he.hasBoundary());
        EXPECT_EQ(he.boundaryHalfEdges(), (std::vector<int>{0, 1, 2}));
        EXPECT_EQ(he.connectedComponents(), 1);
        // Every vertex caches a boundary half-edge ending at it; vertex 3 is isolated.
        for (int v = 0; v < 3; ++v) EXPECT_EQ(he.halfEdge(he.vertexHalfEdge(v)).endVertex, v);
        EXPECT_EQ(he.vertexHalfEdge(3), -1);
    });
    EXPECT_EQ(flips, 0);
    // One B is printed for each boundary edge found, then their number.
    EXPECT_THAT(out, HasSubstr("Boundary edges: BBB 3\n"));
    EXPECT_THAT(out, HasSubstr("Warning: mesh has 1 isolated vertices.\n"));
}

// One face of the tetrahedron wound the other way. When the seed's first
// neighbour is that face, the seed and the faces after it are flipped to
// agree with it; faces are queued twice on the way, and a queued face that is
// still to be flipped must not be taken as proof of a non-orientable surface.
TEST(HalfEdgeMesh, FlipsFacesWoundTheOtherWay) {
    // The printed text lists a flipped face before and after, as in "0 3 1 1 3 0". In the first
    // case only face 1 turns. In the second, face 2 keeps its winding and the other three turn,
    // hence 3 flips. The last field is the winding of the changed face after the build.
    struct Case {
        int face;
        std::vector<int> wound;
        int flips;
        std::string printed;
        std::vector<int> after;
    } cases[] = {
        {1, {0, 3, 1}, 1, "0 3 1 1 3 0 Consistent orientation", {1, 3, 0}},
        {2, {0, 2, 3}, 3, "0 2 1 1 2 0 1 2 3 3 2 1 ", {0, 2, 3}},
    };
    for (const Case& c : cases) {
        std::vector<std::vector<int>> faces = tetrahedronTriangles();
        faces[c.face] = c.wound;
        PolygonMesh mesh(tetrahedronVertices(), faces);
        HalfEdgeMesh he(mesh, false);
        Built b = build(he);
        EXPECT_EQ(b.flips, c.flips);
        EXPECT_THAT(b.out, HasSubstr(c.printed));
        EXPECT_EQ(he.connectedComponents(), 1);
        // Read from the mesh, not from the half-edges, because the flips have to reach the mesh
        // itself.
        Face after = mesh.face(0, c.face);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(after[k].positionIndex, c.after[k]);
        expectConsistent(he, mesh);
    }
}

TEST(HalfEdgeMesh, ReportsOnlyTheFirstHundredFaceSizes) {
    std::vector<std::vector<int>> faces;
    std::vector<Vec3d> vertices;
    for (int t = 0; t < 105; ++t) {
        // Triangle t lies in the plane x = t with three vertices of its own, so the triangles are
        // not connected and there are as many components as triangles.
        for (int c = 0; c < 3; ++c) vertices.push_back({double(t), double(c == 1), double(c == 2)});
        faces.push_back({3 * t, 3 * t + 1, 3 * t + 2});
    }
    PolygonMesh mesh(vertices, faces);
    HalfEdgeMesh he(mesh, false);
    Built b = build(he);
    // The 105 faces give 100 digits and then the marker. The cut affects only the report: the last
    // five triangles are still built and counted as components.
    EXPECT_THAT(b.out, HasSubstr("faces...\n" + std::string(100, '3') + "...[and more]\nStep 2"));
    EXPECT_EQ(he.connectedComponents(), 105);
}

TEST(HalfEdgeMeshDeathTest, RefusesDegenerateNonManifoldAndNonOrientableInput) {
    // In this style the child process starts the test program afresh and runs up to the death
    // statement, instead of going on from a fork of the current state.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::vector<Vec3d> ring;
    // The step is about a fifth of a full turn, and the growing height keeps the five points out
    // of a common plane.
    for (int v = 0; v < 5; ++v) ring.push_back({std::cos(v * 1.2566), std::sin(v * 1.2566), 0.1 * v});
    // The messages are regular expressions, hence the escaped brackets. The face 1 3 3 has an edge
    // from 3 to 3. In the second case three faces use the edge 0 1.
    struct Case {
        std::vector<Vec3d> vertices;
        std::vector<std::vector<int>> faces;
        std::string message;
    } cases[] = {
        {tetrahedronVertices(), {{0, 1, 2}, {1, 3, 3}},
         "Boundary edges: Error: encountered a degenerated edge with equal starting and ending vertex.\n"
         "  Group:0  Face #: 1Vertex ID: 3\n"},
        {tetrahedronVertices(), {{0, 1, 2}, {1, 0, 3}, {0, 1, 3}},
         "Error: encountered an edge that appears in more than two triangles. Geometry is non-manifold. Exiting.\n"
         "  Group:0\n  Face #: 0\n  Edge: 0 1\n  Vertices: \\[0 0 0\\] \\[1 0 0\\]\n"},
        // The five-vertex Moebius band.
        {ring, {{0, 1, 2}, {1, 2, 3}, {2, 3, 4}, {3, 4, 0}, {4, 0, 1}}, "Error: surface is non-orientable.\n"},
    };
    for (Case& c : cases) {
        PolygonMesh mesh(c.vertices, c.faces);
        // The comma expression redirects the output before the constructor builds and exits. It
        // runs in the child, so the standard output of the test itself is not changed. The outer
        // parentheses keep the commas from splitting the macro argument.
        EXPECT_EXIT((sendStdoutToStderr(), HalfEdgeMesh(mesh, true)), testing::ExitedWithCode(1), c.message);
    }
}
