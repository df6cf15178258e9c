// The OBJ renderer's reader: fan triangulation and outlines, face formats,
// groups and materials, and the files it refuses.

#include "graphics/glmReader.h"
#include "graphics/sceneObject.h"
#include "support/captureStdout.h"
#include "support/tempDir.h"

#include <gtest/gtest.h>

#include <array>

namespace {
const char* kSquareVertices = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n";

// Copies the indices into std::array so that EXPECT_EQ compares them element by element, in the
// order the reader stored the triangles.
std::vector<std::array<int, 3>> triangleVertices(const RenderModel& m) {
    std::vector<std::array<int, 3>> out;
    for (const GLMtriangle& t : m.triangles) out.push_back({t.vindices[0], t.vindices[1], t.vindices[2]});
    return out;
}

class RenderModelReader : public testing::Test {
protected:
    // In this style each EXPECT_EXIT starts the test binary again and runs the test from its
    // beginning, so the files a test writes before the check are written in the child too.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
    // Each call writes the same file name, so a test may read several texts in turn. Libraries
    // named by mtllib are looked up beside the model, which is why the tests write them into the
    // same directory.
    std::unique_ptr<RenderModel> read(const std::string& text) {
        return glmReadOBJ(dir.write("model.obj", text));
    }
    TempDir dir;
};

TEST_F(RenderModelReader, FansPolygonsAndKeepsTheirOutlines) {
    struct Case {
        const char* face;
        std::vector<std::array<int, 3>> triangles;
        // Two entries for each side of the polygon, closing with the side from the last corner
        // back to the first: 6 for a triangle, 8 for a quad.
        std::vector<int> edges;
    };
    // The triangles all start at the face's first corner and keep its winding, so n corners give n
    // - 2 triangles: 4 3 2 1 becomes (4, 3, 2) and (4, 2, 1).
    const Case cases[] = {
        {"f 1 2 3\n", {{1, 2, 3}}, {1, 2, 2, 3, 3, 1}},
        // The diagonal (1, 3) is not an edge.
        {"f 1 2 3 4\n", {{1, 2, 3}, {1, 3, 4}}, {1, 2, 2, 3, 3, 4, 4, 1}},
        {"f 4 3 2 1\n", {{4, 3, 2}, {4, 2, 1}}, {4, 3, 3, 2, 2, 1, 1, 4}},
    };
    for (const Case& c : cases) {
        auto m = read(std::string(kSquareVertices) + c.face);
        EXPECT_EQ(triangleVertices(*m), c.triangles) << c.face;
        // An ASSERT, because the next lines index groups[0]. The text has no g line, so the one
        // group is the reader's default.
        ASSERT_EQ(m->numgroups(), 1);
        EXPECT_EQ(m->groups[0].edges, c.edges) << c.face;
        EXPECT_EQ(m->groups[0].numTriangles(), static_cast<int>(c.triangles.size()));
    }
}

TEST_F(RenderModelReader, StoresTheIndicesEachFaceFormatGives) {
    // Two normals and two texture coordinates make indices 1 and 2 both valid, so a swapped or
    // misplaced index shows in the result.
    const std::string attributes = std::string(kSquareVertices) + "vn 0 0 1\nvn 0 0 -1\nvt 0 0\nvt 1 1\n";
    struct Case {
        const char* face;
        std::array<int, 3> normals, texCoords;
    };
    // Corners read vertex/texture/normal. An index the face leaves out is stored as 0, which can't
    // be mistaken for a real one since those start at 1.
    const Case cases[] = {
        {"f 1//2 2//1 3//2\n", {2, 1, 2}, {0, 0, 0}},
        {"f 1/1/2 2/2/1 3/1/1\n", {2, 1, 1}, {1, 2, 1}},
        {"f 1/2 2/1 3/2\n", {0, 0, 0}, {2, 1, 2}},
        {"f 1 2 3\n", {0, 0, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        auto m = read(attributes + c.face);
        ASSERT_EQ(m->numtriangles(), 1) << c.face;
        const GLMtriangle& t = m->triangles[0];
        EXPECT_EQ((std::array<int, 3>{t.nindices[0], t.nindices[1], t.nindices[2]}), c.normals) << c.face;
        EXPECT_EQ((std::array<int, 3>{t.tindices[0], t.tindices[1], t.tindices[2]}), c.texCoords) << c.face;
    }
    auto m = read(attributes + "f 1//1 2//1 3//1\n");
    EXPECT_EQ(m->numnormals, 2);
    EXPECT_FLOAT_EQ(m->normals[3 * 2 + 2], -1.0f);  // 1-based: normal 2 is (0, 0, -1)
    // Texture coordinates take two floats each and also leave slot 0 unused, so number 2 starts at
    // index 4 and index 5 is its second value. It is stored even though this face names no texture
    // coordinate.
    EXPECT_FLOAT_EQ(m->texcoords[2 * 2 + 1], 1.0f);
}

TEST_F(RenderModelReader, ListsGroupsNewestFirstWithTheirMaterials) {
    dir.write("colours.mtl",
              "Kd 0.1 0.2 0.3\n"  // before any newmtl: changes the default material
              "newmtl red\nKd 1 0 0\nNs 1000\n"
              "newmtl green\nKa 0 0.5 0\nKd 0 1 0\nNs 250\nmap_Kd leaf.ppm\n");
    auto m = read(std::string("mtllib colours.mtl\n") + kSquareVertices +
                  "g first\nusemtl green\nf 1 2 3\ng second\nusemtl red\nf 1 3 4\nf 1 2 4\n");
    // Two g lines give three groups: the default is kept at the end of the list although no face
    // falls into it.
    ASSERT_EQ(m->numgroups(), 3);
    // The name is what follows the g, with its leading space.
    EXPECT_EQ(m->groups[0].name, " second");
    EXPECT_EQ(m->groups[1].name, " first");
    EXPECT_EQ(m->groups[2].name, "default");
    // Triangle numbers are 0-based and run through the whole file, not per group: the face of the
    // first group is 0, so the second group holds 1 and 2.
    EXPECT_EQ(m->groups[0].triangles, (std::vector<int>{1, 2}));
    EXPECT_EQ(m->groups[1].triangles, (std::vector<int>{0}));
    ASSERT_EQ(m->materials.size(), 3u);
    // A group holds an index into materials, not a name, and each keeps the material chosen after
    // its own g line.
    EXPECT_EQ(m->materials[m->groups[0].material].name, "red");
    EXPECT_EQ(m->materials[m->groups[1].material].name, "green");
    EXPECT_FLOAT_EQ(m->materials[0].diffuse[2], 0.3f);
    EXPECT_FLOAT_EQ(m->materials[1].shininess, 128.0f);  // MTL 1000 is OpenGL 128
    // The scale is linear: 250 is a quarter of 1000, and a quarter of 128 is 32.
    EXPECT_FLOAT_EQ(m->materials[2].shininess, 32.0f);
    EXPECT_FLOAT_EQ(m->materials[2].ambient[1], 0.5f);
    EXPECT_FLOAT_EQ(m->materials[2].specular[3], 1.0f);  // untouched default
    EXPECT_EQ(m->materials[2].textureName, "leaf.ppm");
}

// Each library replaces the materials, so the last one named is in force;
// a library named again is not read again, yet every one named must open.
TEST_F(RenderModelReader, TheLastLibraryNamedIsInForce) {
    dir.write("a.mtl", "newmtl fromA\n");
    dir.write("b.mtl", "newmtl fromB\nnewmtl alsoB\n");
    struct Case {
        const char* libraries;
        std::vector<std::string> names;
    };
    // The default material comes first in each list, and nothing of a replaced library is left:
    // after a.mtl and then b.mtl, fromA is gone. In the second case a.mtl takes over again because
    // it is named last.
    const Case cases[] = {{"mtllib a.mtl\nmtllib b.mtl\n", {"default", "fromB", "alsoB"}},
                          {"mtllib a.mtl\nmtllib b.mtl\nmtllib a.mtl\n", {"default", "fromA"}},
                          {"mtllib b.mtl\nmtllib b.mtl\nmtllib b.mtl\n", {"default", "fromB", "alsoB"}}};
    for (const Case& c : cases) {
        const auto m = read(std::string(c.libraries) + kSquareVertices + "f 1 2 3\n");
        std::vector<std::string> names;
        for (const GLMmaterial& material : m->materials) names.push_back(material.name);
        EXPECT_EQ(names, c.names) << c.libraries;
    }
    // The last library exists, so the exit can only come from the first one, which is superseded
    // but must still open.
    EXPECT_EXIT(read(std::string("mtllib absent.mtl\nmtllib a.mtl\n") + kSquareVertices), testing::ExitedWithCode(1),
                "can't open material file .*absent.mtl");
}

TEST_F(RenderModelReader, AMissingMaterialWarnsAndUsesTheDefault) {
    dir.write("one.mtl", "newmtl one\n");
    std::unique_ptr<RenderModel> m;
    const std::string out = captureStdout([&] {
        m = read(std::string("mtllib one.mtl\n") + kSquareVertices + "usemtl none\nf 1 2 3\n");
    });
    EXPECT_EQ(out, "glmFindMaterial():  can't find material \"none\".\n");
    // Material 0 is the default; the library's own "one" would be 1. The unknown name costs a
    // warning on stdout and the read still returns a model.
    EXPECT_EQ(m->groups[0].material, 0);
}

TEST_F(RenderModelReader, RefusesWhatItCannotDrawSafely) {
    struct Case {
        const char* text;
        const char* message;
    };
    // Messages are regular expressions matched against stderr, hence the escaped parentheses. The
    // square has 4 vertices, so 5 is the first index past the end; 0 and -1 fail at the lower end,
    // although OBJ itself lets negative indices count back from the latest vertex. The 23-digit
    // index is too large for an int and must be refused, not wrapped into range.
    const Case cases[] = {
        {"vp 0.5 0.5\n", "glmFirstPass\\(\\): Unknown token \"vp\"."},
        {"f 1 2 5\n", "face index out of range in .*line 5"},
        {"f 0 1 2\n", "face index out of range"},
        {"f -1 1 2\n", "face index out of range"},
        {"f 1 2 99999999999999999999999\n", "face index out of range"},
        {"f 1//1 2//1 3//1\n", "face index out of range"},  // no normals at all
        {"f 1/3 2/1 3/1\n", "face index out of range"},     // no texture coordinates
        {"f 1 2\n", "face with fewer than three corners"},
        {"v 1 2\n", "missing or non-finite number"},
        {"v 1 nan 2\n", "missing or non-finite number"},
        {"vt inf 0\n", "missing or non-finite number"},
        {"mtllib absent.mtl\n", "glmReadMTL\\(\\) failed: can't open material file .*absent.mtl."},
        {"mtllib .\n", "glmReadMTL\\(\\) failed: can't open material file .*/\\.\\."},  // a directory
    };
    for (const Case& c : cases)
        EXPECT_EXIT(read(std::string(kSquareVertices) + c.text), testing::ExitedWithCode(1), c.message) << c.text;
    // A directory would load as an empty model, /dev/zero would never end.
    for (const std::string& path : {dir.file("absent.obj"), dir.path().string(), std::string("/dev/zero")})
        EXPECT_EXIT(glmReadOBJ(path), testing::ExitedWithCode(1), "glmReadOBJ\\(\\) failed: can't open data file \"")
            << path;
}

TEST_F(RenderModelReader, RefusesNonFiniteMaterials) {
    dir.write("bad.mtl", "newmtl bad\nNs nan\n");
    EXPECT_EXIT(read(std::string("mtllib bad.mtl\n") + kSquareVertices), testing::ExitedWithCode(1),
                "glmReadMTL\\(\\) failed: missing or non-finite number in .*bad.mtl, line 2.");
}

TEST_F(RenderModelReader, SceneObjectsRefuseScrambledModels) {
    // The content is a plain, readable model, so the refusal has to come from the .enc name.
    const std::string path = dir.write("model.obj.enc", std::string(kSquareVertices) + "f 1 2 3\n");
    // The death test matches stderr only. Sending stdout there as well lets one pattern check that
    // the loading line is printed before the error.
    EXPECT_EXIT(
        {
            stdoutToStderr();
            SceneObject().load(path);
        },
        testing::ExitedWithCode(1), "Loading the obj file .*model.obj.enc ...\nError: .*scrambled \\(.enc\\) model");
}

TEST_F(RenderModelReader, SceneObjectsKeepRestPositions) {
    const std::string path = dir.write("model.obj", std::string(kSquareVertices) + "f 1 2 3 4\n");
    SceneObject object;
    const std::string out = captureStdout([&] { object.loadWithRestPositions(path); });
    EXPECT_EQ(out, "Loading the obj file " + path + " ...\nNum vertices is: 4\n");
    EXPECT_EQ(object.GetRenderMode(), 18u);
    float rest[12];
    object.GetRestPositions(rest);
    EXPECT_EQ(rest[7], 1.0f);  // vertex 2 (0-based), y
    // Displacements are 0-based, three per vertex: entry 8 = 3 * 2 + 2 lifts z of vertex 2, which
    // GetModel().vertex counts as 3.
    const double u[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0.5, 0, 0, 0};
    object.SetDisplacement(u);
    EXPECT_EQ(object.GetModel().vertex(3)[2], 0.5f);
    // Picking answers with a 0-based index and uses the deformed positions; the lifted corner (1,
    // 1, 0.5) is only 0.1 away.
    EXPECT_EQ(object.PickClosestVertex(1, 1, 0.4), 2);
    object.ShowRestShape();
    EXPECT_EQ(object.GetModel().vertex(3)[2], 0.0f);
    // With the rest shape back, the nearest corner is (0, 1, 0), vertex 3 counted from 0.
    EXPECT_EQ(object.PickClosestVertex(0.1, 0.9, 0), 3);
}
}  // namespace
