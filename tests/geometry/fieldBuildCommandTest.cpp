// hapticsim-field build, run as a program.

#include "mesh/sphereMesh.h"
#include "mesh/testMeshes.h"
#include "support/runProgram.h"
#include "support/tempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>

using testing::HasSubstr;

namespace {
struct ToolOutcome {
    int status;
    std::string out;
};

ToolOutcome fieldTool(const std::string& arguments) {
    std::string command = std::string(HAPTICSIM_BINARY_DIR "/hapticsim-field ") + arguments + " 2>&1";
    std::FILE* pipe = popen(command.c_str(), "r");
    ToolOutcome outcome{-1, ""};
    std::array<char, 4096> buffer;
    for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;) outcome.out.append(buffer.data(), n);
    int status = pclose(pipe);
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
}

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
    ToolOutcome a = fieldTool("build " + obj + " " + one + " --resolution 32 --threads 1");
    ASSERT_EQ(a.status, 0) << a.out;
    EXPECT_THAT(a.out, HasSubstr("Signed distance field successfully computed...\nWrote " + one + ".\n"));
    ToolOutcome b = fieldTool("build " + obj + " " + two + " --signed --resolution 32 --threads 2");
    ASSERT_EQ(b.status, 0) << b.out;
    EXPECT_EQ(b.out.substr(0, b.out.find("Wrote")), a.out.substr(0, a.out.find("Wrote")));
    std::string bytes = fileBytes(one);
    EXPECT_EQ(bytes.size(), 60u + 4u * 33 * 33 * 33);
    EXPECT_TRUE(bytes == fileBytes(two));
    ToolOutcome check = fieldTool("check " + one);
    EXPECT_EQ(check.status, 0) << check.out;
    EXPECT_THAT(check.out, HasSubstr("Success: sanity check passed."));
}

TEST(FieldBuildCommand, UnsignedFieldWithClosestPoints) {
    TempDir dir;
    std::string obj = dir.write("cube.obj", unitCubeObj());
    std::string out = dir.file("cube.dist");
    ToolOutcome built = fieldTool("build " + obj + " " + out + " --resolution 8 --unsigned --closest-points "
                                  "--max-triangles 2 --max-depth 4");
    ASSERT_EQ(built.status, 0) << built.out;
    EXPECT_THAT(built.out, HasSubstr("Max triangle count per cell: 2 . Max depth: 4 ."));
    EXPECT_EQ(fileBytes(out).size(), 60u + 16u * 9 * 9 * 9);
    ToolOutcome check = fieldTool("check " + out);
    EXPECT_EQ(check.status, 0) << check.out;
}

TEST(FieldBuildCommand, ReportsBadArgumentsMeshesAndRefusals) {
    TempDir dir;
    std::vector<std::vector<int>> open = unitCubeTriangles();
    open.pop_back();
    std::string openObj = dir.write("open.obj", objText(PolygonMesh(unitCubeVertices(), open)));
    std::string out = dir.file("x.dist");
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
    };
    for (const Case& c : cases) {
        ToolOutcome r = fieldTool(c.arguments);
        EXPECT_EQ(r.status, c.status) << c.arguments << "\n" << r.out;
        EXPECT_THAT(r.out, HasSubstr(c.message)) << c.arguments;
    }
    EXPECT_FALSE(std::ifstream(out).good());
    // Values and closest points of 2049^3 vertices take 128 GB: refused
    // before anything is allocated.
    std::string cubeObj = dir.write("cube.obj", unitCubeObj());
    ToolOutcome huge = fieldTool("build " + cubeObj + " " + out + " --resolution 2048 --closest-points");
    EXPECT_EQ(huge.status, 1) << huge.out;
    EXPECT_THAT(huge.out, HasSubstr("Error: a distance field of resolution 2048 needs 131264 MB of memory; this "
                                    "machine has "));
    EXPECT_FALSE(std::ifstream(out).good());
    ToolOutcome unsignedOpen = fieldTool("build " + openObj + " " + out + " --resolution 4 --unsigned");
    EXPECT_EQ(unsignedOpen.status, 0) << unsignedOpen.out;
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
