/*
 * Checks how a PolygonMesh is read from an .obj file and its materials from .mtl libraries. The
 * tests write small files into a temporary directory, construct the mesh from the path and look at
 * elements, groups and materials, or at the text of the ObjFileException that a refused file
 * raises. File indices start at 1 and stored ones at 0, so expected numbers are one lower than
 * those in the file text. Groups and materials depend on the order of lines, because g and usemtl
 * act on the state the reader has reached.
 */
#include "mesh/polygonMesh.h"

#include "mesh/mtlReader.h"
#include "mesh/testMeshes.h"
#include "support/captureStdout.h"
#include "support/tempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using testing::HasSubstr;

namespace {
// Three vertices, nine texture coordinates and six normals, so that every
// face form below refers to elements that exist.
const char* kElements =
    "v 0 0 0\nv 1 0 0\nv 0 1 0\n"
    "vt 0 0\nvt 0 0\nvt 0 0\nvt 0 0\nvt 0 0\nvt 0 0\nvt 0 0\nvt 0 0\nvt 0 0\n"
    "vn 0 0 1\nvn 0 0 1\nvn 0 0 1\nvn 0 0 1\nvn 0 0 1\nvn 0 0 1\n";

// Writes to the same name on each call, so a second read in one directory replaces the first file,
// and error texts can be predicted from dir.file("m.obj"). The false turns the report off.
PolygonMesh readObj(const TempDir& dir, const std::string& text) { return PolygonMesh(dir.write("m.obj", text), false); }

// The text of the exception the reader throws for `text`.
std::string readError(const TempDir& dir, const std::string& text) {
    try {
        readObj(dir, text);
    } catch (const ObjFileException& e) {
        return e.text();
    }
    // Reached only when the reader accepted the text. The phrase matches no expected message, so a
    // file that should have been refused fails the comparison.
    return "(no exception)";
}

// One spelling of a face line and the zero-based indices it must give. The -1 exists only in this
// table, as the mesh itself marks a missing element with a flag.
struct FaceForm {
    const char* line;
    int texture[3];  // -1: no texture coordinate
    int normal[3];   // -1: no normal
};

class FaceFormTest : public testing::TestWithParam<FaceForm> {};
}  // namespace

TEST_P(FaceFormTest, ReadsIndicesAndFlags) {
    TempDir dir;
    const FaceForm& form = GetParam();
    PolygonMesh mesh = readObj(dir, std::string(kElements) + form.line + "\n");
    ASSERT_EQ(mesh.numGroups(), 1);
    EXPECT_EQ(mesh.group(0).name, "default");
    ASSERT_EQ(mesh.group(0).faces.size(), 1u);
    Face face = mesh.face(0, 0);
    ASSERT_EQ(face.size(), 3u);
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(face[c].positionIndex, c);
        EXPECT_EQ(face[c].hasTextureCoordinate, form.texture[c] >= 0);
        // A corner without a texture coordinate stores index 0, which is also a valid index, so
        // only the flag tells the two apart. The same holds for normals below.
        EXPECT_EQ(face[c].textureCoordinateIndex, std::max(form.texture[c], 0));
        EXPECT_EQ(face[c].hasNormal, form.normal[c] >= 0);
        EXPECT_EQ(face[c].normalIndex, std::max(form.normal[c], 0));
    }
}

// Indices in the four slash forms are one lower than written: "1/7/4" gives position 0, texture
// coordinate 6 and normal 3. Extra blanks do not matter, and a line starting with "fo" is read as
// a face too.
INSTANTIATE_TEST_SUITE_P(
    Forms, FaceFormTest,
    testing::Values(FaceForm{"f 1 2 3", {-1, -1, -1}, {-1, -1, -1}}, FaceForm{"f 1//4 2//5 3//6", {-1, -1, -1}, {3, 4, 5}},
                    FaceForm{"f 1/7 2/8 3/9", {6, 7, 8}, {-1, -1, -1}}, FaceForm{"f 1/7/4 2/8/5 3/9/6", {6, 7, 8}, {3, 4, 5}},
                    FaceForm{"f  1   2 3   ", {-1, -1, -1}, {-1, -1, -1}}, FaceForm{"fo 1 2 3", {-1, -1, -1}, {-1, -1, -1}}));

TEST(ObjReader, StoresElementsAndIgnoresExtraNumbers) {
    TempDir dir;
    // Numbers after the third of a vertex are ignored, and so is the third of a texture
    // coordinate, which is stored as 0. The second vertex mirrors the first, which puts the centre
    // of the box at the origin.
    PolygonMesh mesh = readObj(dir, "v 1 2 3 0.5 0.5 0.5\nvt 0.5 0.25\nvt 0.1 0.2 0.3\nvn 0 1 0\n# comment\n\nv -1 -2 -3\n");
    ASSERT_EQ(mesh.numVertices(), 2);
    EXPECT_EQ(mesh.vertex(0), (Vec3d{1, 2, 3}));
    ASSERT_EQ(mesh.numTextureCoordinates(), 2);
    EXPECT_EQ(mesh.textureCoordinate(0), (Vec3d{0.5, 0.25, 0}));
    EXPECT_EQ(mesh.textureCoordinate(1), (Vec3d{0.1, 0.2, 0}));
    EXPECT_EQ(mesh.normal(0), (Vec3d{0, 1, 0}));
    EXPECT_EQ(mesh.boxMin(), (Vec3d{-1, -2, -3}));
    EXPECT_EQ(mesh.boxMax(), (Vec3d{1, 2, 3}));
    EXPECT_EQ(mesh.center(), (Vec3d{0, 0, 0}));
    EXPECT_EQ(mesh.halfSize(), (Vec3d{1, 2, 3}));
    // The diameter is the diagonal of the bounding box. Its sides are 2, 4 and 6, and 4 + 16 + 36
    // = 56.
    EXPECT_DOUBLE_EQ(mesh.diameter(), std::sqrt(56.0));
    // No group exists until a line needs one, and a mesh without faces counts as triangular
    // because no face contradicts it.
    EXPECT_EQ(mesh.numGroups(), 0);
    EXPECT_TRUE(mesh.isTriangular());
}

TEST(ObjReader, ErrorsNameFileLineAndReason) {
    TempDir dir;
    std::string file = dir.file("m.obj");
    struct Case {
        std::string text;
        std::string expected;
    };
    const Case cases[] = {
        {"v 0 0 0\nvt 0.5\n", "Error in file '" + file + "', line 2: Invalid texture coordinate"},
        {"v 0 0\n", "Error in file '" + file + "', line 1: Invalid vertex"},
        {"v 0 0 0\n\nvn 1 1\n", "Error in file '" + file + "', line 3: Invalid normal"},
        {"v 0 0 0\nf 1 a 1\n", "Error in file '" + file + "', line 2: Invalid face"},
        {"v 0 0 0\nf 1/ 1 1\n", "Error in file '" + file + "', line 2: Invalid face"},
        {"v 0 0 0\no thing\n", "Error in file '" + file + "', line 2: Invalid line in .obj file '" + file + "': o thing"},
        {"l 1 2\n", "Error in file '" + file + "', line 1: Invalid line in .obj file '" + file + "': l 1 2"},
        {"vp  0.5   1\n", "Error in file '" + file + "', line 1: Invalid line in .obj file '" + file + "': vp 0.5 1"},
        {"v 0 0 0\nusemtl shiny\n", "Error:  Material shiny does not exist.\n"},
        {"g empty\n", "Error:  The .obj file '" + file + "' has no vertices."},
    };
    for (const Case& c : cases) EXPECT_EQ(readError(dir, c.text), c.expected) << c.text;
}

TEST(ObjReader, RefusesFaceIndicesOutsideTheElementsRead) {
    TempDir dir;
    const std::string prefix = std::string(kElements) + "g a\n";
    // 4294967297 and 4294967298 are 1 and 2 past the 32-bit range.
    const char* faces[] = {"f 0 1 2",         "f 1 2 -1",         "f 1 2 4",
                           "f 1/10 2/1 3/1",  "f 1//7 2//1 3//1", "f 1/0/1 2/1/1 3/1/1",
                           "f 4294967297 2 3", "f 1 2 2147483648", "f 1/4294967298 2/1 3/1",
                           "f 1 2 99999999999999999999999"};
    // Zero and negative indices are refused like those past the end: 4 of 3 vertices, 10 of 9
    // texture coordinates, 7 of 6 normals. The huge values must be caught before they are
    // narrowed, since 4294967297 cut to 32 bits would pass as 1.
    for (const char* face : faces) {
        std::string error = readError(dir, prefix + "f 1 2 3\n" + face + "\n");
        EXPECT_THAT(error, HasSubstr("Error in file '" + dir.file("m.obj") + "', line 21: Invalid face")) << face;
        EXPECT_THAT(error, HasSubstr("beyond the elements in the file")) << face;
    }
    // An index may refer to an element defined later in the file.
    EXPECT_EQ(readObj(dir, "f 1 2 3\nv 0 0 0\nv 1 0 0\nv 0 1 0\n").numFaces(), 1);
}

TEST(ObjReader, ExceptionTextIsPrintedWhenThrown) {
    TempDir dir;
    std::string missing = dir.file("missing.obj");
    // Reading here is quiet, yet the message still appears on standard output, so code that
    // catches this exception does not need to print it again.
    std::string out = captureStdout([&] { EXPECT_THROW(PolygonMesh(missing, false), ObjFileException); });
    EXPECT_EQ(out, "\nError:  Couldn't open .obj file '" + missing + "'\n");
    ObjFileException copy = ObjFileException("x", "f.obj", 7);
    EXPECT_STREQ(copy.what(), "Error in file 'f.obj', line 7: x");
}

// A line the library does not know is skipped whole, however long: words
// past its first 128 characters are not read as entries.
TEST(MtlReader, SkipsUnknownLinesWhole) {
    TempDir dir;
    // The blanks push the second half of the line past character 207. If the rest were taken for a
    // new line, it would make red green and add a material named ghost.
    const std::string path = dir.write("m.mtl", "newmtl red\nillum 2" + std::string(200, ' ') +
                                                    "Kd 0 1 0 newmtl ghost\nKd 1 0 0\n");
    std::vector<Material> materials;
    readMaterialLibrary(path, materials);
    // The reader appends only what the library defines. The default material seen in the mesh
    // tests is not added here.
    ASSERT_EQ(materials.size(), 1u);
    EXPECT_EQ(materials[0].diffuse, (Vec3d{1, 0, 0}));
}

TEST(ObjReader, GroupsAndMaterialsSelectAndCreateGroups) {
    TempDir dir;
    // Written next to m.obj, because the name after mtllib is looked up in the directory of the
    // .obj file.
    dir.write("m.mtl",
              "# materials\nnewmtl red\nKa 0.2 0.3 0.4\nKd 1 0 0\nKs 0.5 0.5 0.5\nNs 100\nillum 2\n"
              "newmtl blue\nKd 0 0 1\n");
    PolygonMesh mesh = readObj(dir,
                               "mtllib m.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl red\nf 1 2 3\ng side\nf 1 2 3\n"
                               "usemtl blue\ng default\nf 3 2 1\ng side\nf 2 1 3\n");
    // The default material takes index 0, so those from the library start at 1.
    ASSERT_EQ(mesh.numMaterials(), 3);
    EXPECT_EQ(mesh.material(0).name, "default");
    EXPECT_EQ(mesh.material(0).diffuse, (Vec3d{1, 1, 1}));
    EXPECT_EQ(mesh.material(1).name, "red");
    EXPECT_EQ(mesh.material(1).ambient, (Vec3d{0.2, 0.3, 0.4}));
    EXPECT_EQ(mesh.material(1).diffuse, (Vec3d{1, 0, 0}));
    EXPECT_EQ(mesh.material(1).specular, (Vec3d{0.5, 0.5, 0.5}));
    // The value after Ns is scaled by 0.128, so 100 is stored as 12.8.
    EXPECT_DOUBLE_EQ(mesh.material(1).shininess, 12.8);
    // Blue sets only its diffuse colour, so these are the values a material has when its entries
    // are missing.
    EXPECT_EQ(mesh.material(2).ambient, (Vec3d{0.1, 0.1, 0.1}));
    EXPECT_EQ(mesh.material(2).specular, (Vec3d{0, 0, 0}));
    EXPECT_DOUBLE_EQ(mesh.material(2).shininess, 65.0);
    ASSERT_EQ(mesh.numGroups(), 2);
    EXPECT_EQ(mesh.group(0).name, "default");
    // The usemtl line comes before any group, so red applies to the default group, created when
    // its first face arrives. Going back to this group with "g default" does not give it the
    // material used last: it keeps red although blue was set in between.
    EXPECT_EQ(mesh.group(0).materialIndex, 1);
    EXPECT_EQ(mesh.group(0).faces.size(), 2u);
    EXPECT_EQ(mesh.group(1).name, "side");
    EXPECT_EQ(mesh.group(1).materialIndex, 2);  // the later usemtl replaced red
    EXPECT_EQ(mesh.group(1).faces.size(), 2u);
    EXPECT_EQ(mesh.numFaces(), 4);
}

// Libraries add their materials; one named again adds nothing a lookup
// could reach (the first of a name wins), so it is read once.
TEST(ObjReader, ALibraryNamedAgainIsReadOnce) {
    TempDir dir;
    dir.write("a.mtl", "newmtl red\nKd 1 0 0\n");
    // The second red has another colour, so the test can tell which of the two a lookup by name
    // finds.
    dir.write("b.mtl", "newmtl blue\nKd 0 0 1\nnewmtl red\nKd 0 1 0\n");
    PolygonMesh mesh = readObj(dir,
                               "mtllib a.mtl\nmtllib b.mtl\nmtllib a.mtl\nmtllib b.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\n"
                               "usemtl red\nf 1 2 3\ng blue\nusemtl blue\nf 1 2 3\n");
    // Reading the libraries again on their second mention would give 7 materials: the default,
    // then 1, 2, 1 and 2.
    ASSERT_EQ(mesh.numMaterials(), 4);  // default, red, blue, b's red
    EXPECT_EQ(mesh.group(0).materialIndex, 1);
    EXPECT_EQ(mesh.material(1).diffuse, (Vec3d{1, 0, 0}));
    EXPECT_EQ(mesh.group(1).materialIndex, 2);
}

TEST(ObjReader, MissingMaterialLibraryIsReportedOnBothStreams) {
    TempDir dir;
    std::string path = dir.path().string() + "/none.mtl";
    testing::internal::CaptureStderr();
    // The exception carries one text while a different one goes to standard error, so both are
    // compared.
    EXPECT_EQ(readError(dir, "mtllib none.mtl\n"), "Error:  Failed to open material file '" + path + "'");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "glmReadMTL() failed: can't open material file " + path + ".\n");
}

TEST(ObjReader, VerboseReadingPrintsWarningsAndStatistics) {
    TempDir dir;
    std::string text = unitCubeObj();
    // Seven ignored lines are two more than the five warnings allowed, so the note about
    // suppression must appear once and the last two lines print nothing.
    for (int i = 0; i < 7; ++i) text += "s " + std::to_string(i) + "\n";
    std::string file = dir.write("cube.obj", text);
    std::string out = captureStdout([&] { PolygonMesh mesh(file, true); });
    std::string warning = "Warning: ignoring 's' line\n";
    std::string expected = "Parsing .obj file '" + file + "'.\n" + warning + warning + warning + warning + warning +
                           "(suppressing further output of ignored lines)\n" + "Parsed obj file '" + file +
                           "'; statistics:\n   1 groups,\n   6 faces,\n   8 vertices,\n   0 normals, \n"
                           "   0 texture coordinates, \n";
    EXPECT_EQ(out, expected);
    // The same file read without the report prints nothing, not even the warnings about ignored
    // lines.
    EXPECT_EQ(captureStdout([&] { PolygonMesh mesh(file, false); }), "");
}

// What the reader would lose or compute with is refused at its line: a line
// it would cut (too long, or with a NUL byte that ends its text) and a
// coordinate that is not a finite number.
TEST(ObjReader, RefusesLinesItWouldCutAndNonFiniteNumbers) {
    TempDir dir;
    const std::string file = dir.file("m.obj");
    const std::string at2 = "Error in file '" + file + "', line 2: ";
    struct Case {
        std::string text;
        std::string expected;
    };
    // The comment line has 1000 characters with its #, one too many, and is refused although its
    // content would be ignored. The NUL case passes its length, 24, because the text would
    // otherwise end at that byte: 8 characters, then 7, the NUL itself and 8 more. 1e400 is too
    // large for a double and counts as not finite.
    const Case cases[] = {
        {"v 0 0 0\n#" + std::string(999, 'x') + "\nv 1 1 1\n", at2 + "Line longer than 999 characters"},
        {std::string("v 0 0 0\nv 1 1 1\0f 1 1 1\n", 24), at2 + "Line holds a NUL byte"},
        {"v 0 0 0\nv 1 nan 0\n", at2 + "Invalid vertex"},
        {"v 0 0 0\nv 1e400 0 0\n", at2 + "Invalid vertex"},
        {"v 0 0 0\nvn -inf 0 1\n", at2 + "Invalid normal"},
        {"v 0 0 0\nvt 0 infinity\n", at2 + "Invalid texture coordinate"},
    };
    for (const Case& c : cases) EXPECT_EQ(readError(dir, c.text), c.expected) << c.text.substr(0, 30);
    // A line of 999 characters is read whole.
    EXPECT_EQ(readObj(dir, "v 0 0 0\n#" + std::string(998, 'x') + "\nv 1 1 1\n").numVertices(), 2);
}

// A directory opens as a stream that reads nothing, and a device as one that
// never ends: neither is a mesh or a material library.
TEST(ObjReader, PathsThatAreNotRegularFilesAreRefused) {
    TempDir dir;
    for (const std::string& path : {dir.path().string(), std::string("/dev/zero")}) {
        // The capture only keeps the text printed by the exception out of the test output. What it
        // returns is not used.
        captureStdout([&] { EXPECT_THROW(PolygonMesh(path, false), ObjFileException); });
        std::vector<Material> materials;
        captureStdout([&] { EXPECT_THROW(readMaterialLibrary(path, materials), ObjFileException); });
    }
}
