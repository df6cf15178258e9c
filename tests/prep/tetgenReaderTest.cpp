// The readers of tetgen's node and element files: what tetgen writes, and
// malformed files refused before anything is allocated or indexed wrongly.

#include <gtest/gtest.h>

#include "prep/tetgenMesher.h"
#include "support/tempDir.h"

namespace {

// Four corners of the unit cube, numbered from 1, so the one tetrahedron over them has volume 1/6.
// The leading comment line comes before the header and has to be skipped.
const char* kNodes = "# made by hand\n4 3 0 0\n1 0 0 0\n2 1 0 0\n3 0 1 0\n4 0 0 1\n";

TEST(TetgenReaders, ReadOneBasedFilesWithComments) {
    TempDir dir;
    TetMesh mesh;
    // Starts at a value no file here uses, so the check for 1 shows that the reader set it.
    int first = -1;
    EXPECT_EQ(readTetgenNodes(dir.write("a.node", kNodes), mesh, first), "");
    EXPECT_EQ(first, 1);
    // The number of the first node goes from the node reader to the element reader, which
    // subtracts it: corners 1 2 3 4 become indices 0 1 2 3.
    EXPECT_EQ(readTetgenElements(dir.write("a.ele", "1 4 0\n1 1 2 3 4  # one\n"), first, mesh), "");
    ASSERT_EQ(mesh.numTets(), 1);
    EXPECT_EQ(mesh.tets[0], (std::array<int, 4>{0, 1, 2, 3}));
    EXPECT_NEAR(mesh.volume(0), 1.0 / 6.0, 1e-15);
}

TEST(TetgenReaders, RefuseMalformedFiles) {
    TempDir dir;
    struct Case {
        const char* nodes;
        const char* elements;
        const char* error;
    } cases[] = {
        {"4 2 0 0\n", "", "malformed node header"},
        {"100000000 3 0 0\n0 0 0 0\n", "", "malformed node header"},  // more nodes than the file holds
        {"-1 3 0 0\n", "", "malformed node header"},
        {"2 3 0 0\n0 0 0 0\n1 nan 0 0\n", "", "malformed node 1"},
        {"2 3 0 0\n0 0 0 0\n", "", "malformed node 1"},
        {"2 3 0 0\n0 0 0 0\n5 1 0 0\n", "", "nodes out of order"},
        {"4 3 0 0\n0 0 0 0\n1 1 0 0\n2 0 1 0\n3 0 0 1\n", "1 4 0\n0 0 1 2 4\n", "element 0 out of range"},
        {"4 3 0 0\n0 0 0 0\n1 1 0 0\n2 0 1 0\n3 0 0 1\n", "1 4 0\n0 0 1 -2 3\n", "element 0 out of range"},
        {"4 3 0 0\n0 0 0 0\n1 1 0 0\n2 0 1 0\n3 0 0 1\n", "1 10 0\n0 0 1 2 3\n", "malformed element header"},
        {"4 3 0 0\n0 0 0 0\n1 1 0 0\n2 0 1 0\n3 0 0 1\n", "2 4 0\n0 0 1 2 3\n", "malformed element 1"},
        {"4 3 0 0\n0 0 0 0\n1 1 0 0\n2 0 1 0\n3 0 0 1\n", "999999999 4 0\n", "malformed element header"},
    };
    // The element file is read only when the nodes were accepted, so a case with an empty element
    // text has to fail in the node reader.
    for (const Case& c : cases) {
        TetMesh mesh;
        int first = 0;
        std::string error = readTetgenNodes(dir.write("m.node", c.nodes), mesh, first);
        if (error.empty()) error = readTetgenElements(dir.write("m.ele", c.elements), first, mesh);
        EXPECT_NE(error.find(c.error), std::string::npos) << c.nodes << c.elements << " gave: " << error;
    }
    // A directory, or a device that never ends, is refused before reading.
    for (const std::string& path : {dir.path().string(), std::string("/dev/zero")}) {
        TetMesh mesh;
        int first = 0;
        EXPECT_EQ(readTetgenNodes(path, mesh, first), path + " is missing or not a regular file");
        // The mesh has no vertices at this point, yet the complaint must be about the path.
        EXPECT_EQ(readTetgenElements(path, 0, mesh), path + " is missing or not a regular file");
    }
}

TEST(TetMeshes, DegenerateElementsAreRefusedAndInvertedOnesTurned) {
    TetMesh mesh;
    mesh.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}};
    // Corners 1 and 2 are swapped against the order 0 1 2 3, which has positive volume, so this
    // element starts out inverted.
    mesh.tets = {{0, 2, 1, 3}};
    EXPECT_EQ(orientTets(mesh), "");
    EXPECT_GT(mesh.volume(0), 0.0);
    // Vertices 0, 1, 2 and 4 all have z = 0. The message counts elements from 0, so this second
    // one is tetrahedron 1.
    mesh.tets.push_back({0, 1, 2, 4});  // flat
    EXPECT_EQ(orientTets(mesh), "tetrahedron 1 has no volume");
}

}  // namespace
