// hapticsim-field build, run as a program.

#include "mesh/sphereMesh.h"
#include "mesh/testMeshes.h"
#include "support/progressLines.h"
#include "support/runProgram.h"
#include "support/tempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

using testing::HasSubstr;

namespace {
ProgramRun fieldTool(const std::string& arguments) { return runProgram("hapticsim-field", arguments); }

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
}  // namespace

// The benchmark's mesh (about 100k triangles): the field passes the sanity
// check, and one thread and two write the same bytes.
TEST(FieldBuildCommand, BenchmarkMeshBuildsTheSameFileOnAnyThreadCount) {
    TempDir dir;
    std::string obj = dir.write("bumpy.obj", objText(makeSphereMesh(158, 1.0, 0.2)));
    std::string one = dir.file("one.dist"), two = dir.file("two.dist");
    ProgramRun a = fieldTool("build " + obj + " " + one + " --resolution 32 --threads 1");
    ASSERT_EQ(a.status, 0) << a.output;
    EXPECT_THAT(a.output, HasSubstr("Signed distance field successfully computed...\nWrote " + one + ".\n"));
    ProgramRun b = fieldTool("build " + obj + " " + two + " --signed --resolution 32 --threads 2");
    ASSERT_EQ(b.status, 0) << b.output;
    EXPECT_EQ(withoutProgressLines(b.output.substr(0, b.output.find("Wrote"))),
              withoutProgressLines(a.output.substr(0, a.output.find("Wrote"))));
    std::string bytes = fileBytes(one);
    EXPECT_EQ(bytes.size(), 60u + 4u * 33 * 33 * 33);
    EXPECT_TRUE(bytes == fileBytes(two));
    ProgramRun check = fieldTool("check " + one);
    EXPECT_EQ(check.status, 0) << check.output;
    EXPECT_THAT(check.output, HasSubstr("Success: sanity check passed."));
}

TEST(FieldBuildCommand, UnsignedFieldWithClosestPoints) {
    TempDir dir;
    std::string obj = dir.write("cube.obj", unitCubeObj());
    std::string out = dir.file("cube.dist");
    ProgramRun built = fieldTool("build " + obj + " " + out + " --resolution 8 --unsigned --closest-points "
                                  "--max-triangles 2 --max-depth 4");
    ASSERT_EQ(built.status, 0) << built.output;
    EXPECT_THAT(built.output, HasSubstr("Max triangle count per cell: 2 . Max depth: 4 ."));
    EXPECT_EQ(fileBytes(out).size(), 60u + 16u * 9 * 9 * 9);
    ProgramRun check = fieldTool("check " + out);
    EXPECT_EQ(check.status, 0) << check.output;
}

TEST(FieldBuildCommand, ReportsBadArgumentsMeshesAndRefusals) {
    TempDir dir;
    std::vector<std::vector<int>> open = unitCubeTriangles();
    open.pop_back();
    std::string openObj = dir.write("open.obj", objText(PolygonMesh(unitCubeVertices(), open)));
    std::string out = dir.file("x.dist");
    std::string cubeObj = dir.write("cube.obj", unitCubeObj());
    const std::string cubeText = fileBytes(cubeObj);
    struct Case {
        std::string arguments;
        int status;
        std::string message;
    } cases[] = {
        {"build " + openObj + " " + out, 2, "--resolution (1 to 2048) are required"},
        {"build " + openObj + " " + out + " --resolution 0", 2, "invalid argument \"--resolution\""},
        {"build " + openObj + " " + out + " --resolution 4 --frobnicate", 2, "invalid argument \"--frobnicate\""},
        {"build " + openObj + " " + out + " --resolution 4 --max-depth 100000", 2, "invalid argument \"--max-depth\""},
        {"build " + dir.file("none.obj") + " " + out + " --resolution 4", 1, "Couldn't open .obj file"},
        {"build " + openObj + " " + out + " --resolution 4", 1, "could not be computed (code 1)"},
        // Output paths are checked before the computation.
        {"build " + cubeObj + " " + cubeObj + " --resolution 4", 1,
         "Error: the output " + cubeObj + " is the input " + cubeObj + "; nothing was computed."},
        {"build " + cubeObj + " " + dir.path().string() + "/../" + dir.path().filename().string() + "/cube.obj"
         " --resolution 4", 1, "is the input"},
        {"build " + cubeObj + " " + dir.path().string() + " --resolution 4", 1, "is a directory"},
        {"build " + cubeObj + " " + dir.file("missing/x.dist") + " --resolution 4", 1,
         "the folder of the output " + dir.file("missing/x.dist") + " does not exist"},
        // A device that refuses the bytes: a failed write is a failure.
        {"build " + cubeObj + " /dev/full --resolution 4", 1, "Error: cannot write /dev/full."},
    };
    for (const Case& c : cases) {
        ProgramRun r = fieldTool(c.arguments);
        EXPECT_EQ(r.status, c.status) << c.arguments << "\n" << r.output;
        EXPECT_THAT(r.output, HasSubstr(c.message)) << c.arguments;
    }
    EXPECT_FALSE(std::ifstream(out).good());
    EXPECT_EQ(fileBytes(cubeObj), cubeText);
    // Values and closest points of 2049^3 vertices take 128 GB: refused
    // before anything is allocated.
    ProgramRun huge = fieldTool("build " + cubeObj + " " + out + " --resolution 2048 --closest-points");
    EXPECT_EQ(huge.status, 1) << huge.output;
    EXPECT_THAT(huge.output, HasSubstr("Error: a distance field of resolution 2048 needs 131264 MB of memory; this "
                                    "machine has "));
    EXPECT_FALSE(std::ifstream(out).good());
    ProgramRun unsignedOpen = fieldTool("build " + openObj + " " + out + " --resolution 4 --unsigned");
    EXPECT_EQ(unsignedOpen.status, 0) << unsignedOpen.output;
}

// A resolution the servo's fast field cannot index still builds a valid
// file, but the user is told that no scene will load it.
TEST(FieldBuildCommand, WarnsWhenTheResolutionIsNotAPowerOfTwo) {
    TempDir dir;
    std::string cubeObj = dir.write("cube.obj", unitCubeObj());
    for (int resolution : {6, 8}) {
        ProgramRun r = fieldTool("build " + cubeObj + " " + dir.file("c.dist") + " --resolution " +
                                 std::to_string(resolution));
        EXPECT_EQ(r.status, 0) << r.output;
        EXPECT_EQ(r.output.find("Warning: resolution 6 is not a power of two; the simulation accepts only powers of two."),
                  resolution == 6 ? 0u : std::string::npos)
            << r.output;
    }
}

// An allocation the system refuses (here under a 300 MB address-space
// limit, for a field of 868 MB) ends with a message and status 1, not in an
// uncaught exception. The sanitizers reserve far more address space than the
// limit, so the case runs in plain builds only.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
TEST(FieldBuildCommand, AnAllocationFailureIsReportedWithStatusOne) {
    TempDir dir;
    std::string cubeObj = dir.write("cube.obj", unitCubeObj());
    std::string out = dir.file("x.dist");
    std::string command = "sh -c 'ulimit -v 300000 && exec " HAPTICSIM_BINARY_DIR "/hapticsim-field build " + cubeObj +
                          " " + out + " --resolution 600 --threads 1'";
    const ProgramRun run = runProgram(command);
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_THAT(run.output, HasSubstr("Error: out of memory.\n"));
    EXPECT_FALSE(std::ifstream(out).good());
}
#endif
