// hapticsim-render: a deformed mesh drawn off screen into a PPM by either
// renderer, and the inputs it refuses.

#include "deformedSphereFixture.h"
#include "glTestSupport.h"
#include "graphics/ppmReader.h"
#include "support/runProgram.h"
#include "support/tempDir.h"

#include <fstream>

namespace {
// A matrix file of doubles: int32 rows, int32 columns, column-major values.
std::string matrixFile(const TempDir& dir, const char* name, int m, int n, const std::vector<double>& values) {
    // The counts and values are copied as they lie in memory, so the file has the byte order of
    // this machine. Nothing compares m * n with values.size(); callers must pass matching numbers.
    std::string bytes(reinterpret_cast<const char*>(&m), 4);
    bytes.append(reinterpret_cast<const char*>(&n), 4);
    bytes.append(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(double));
    return dir.write(name, bytes);
}

class RenderTool : public testing::Test {
protected:
    // The mode matrix needs three rows per vertex, and its four columns fix the length of q: the
    // tests pass four values where the run should succeed.
    void SetUp() override {
        const PolygonMesh mesh = makeSphereMesh(12, 1.0, 0.1);
        N = mesh.numVertices();
        obj = dir.write("sphere.obj", objTextWithNormals(mesh));
        modes = matrixFile(dir, "sphere.U", 3 * N, 4, smoothModes(mesh, 4, 0.8));
    }
    // Checks here are EXPECT, since gtest's ASSERT macros return without a value and can't be used
    // in a function that returns one. Each call needs its own output name if the pictures are to
    // be kept side by side.
    std::vector<unsigned char> render(const std::string& options, const char* name) {
        const std::string out = dir.file(name);
        const ProgramRun run = runProgram(std::string(HAPTICSIM_BINARY_DIR "/hapticsim-render ") + options + " --size 96x64 " + obj + " " + out);
        EXPECT_EQ(run.status, 0) << run.output;
        int width = 0, height = 0;
        std::vector<unsigned char> rgb = readPPM(out, width, height);
        EXPECT_EQ(width, 96);
        EXPECT_EQ(height, 64);
        return rgb;
    }
    TempDir dir;
    int N = 0;
    std::string obj, modes;
};

TEST_F(RenderTool, DrawsTheSameDeformedMeshOnEitherRenderer) {
    const std::string q = matrixFile(dir, "q", 4, 1, {1.0, -0.5, 0.7, 0.2});
    const auto onGPU = render("--gpu --modes " + modes + " --q " + q, "gpu.ppm");
    const auto onCPU = render("--cpu --modes " + modes + " --q " + q, "cpu.ppm");
    const auto atRest = render("", "rest.ppm");
    // The first pixel serves as the background colour, which holds only while the sphere stays
    // clear of that corner of the picture.
    const unsigned char background[3] = {onGPU[0], onGPU[1], onGPU[2]};
    // Without this, two blank pictures would pass the comparison that follows.
    EXPECT_GT(shareOfDrawnPixels(onGPU, background), 0.2);
    // Of 96 * 64 = 6144 pixels, at most 30 may differ between the renderers.
    EXPECT_GE(shareOfMatchingPixels(onCPU, onGPU, 2), 0.995);
    // The undeformed picture must differ in at least 62 pixels, which shows that q reached the
    // drawing and wasn't ignored by both renderers alike.
    EXPECT_LT(shareOfMatchingPixels(atRest, onGPU, 2), 0.99);
}

TEST_F(RenderTool, RefusesBadInputWithAMessage) {
    // Header and data agree in each of these files, so they are refused for their meaning and not
    // as damaged files: one row short of 3 * N, a NaN in the second entry (row 1 counted from 0),
    // and three coordinates for four modes.
    const std::string wrongRows = matrixFile(dir, "wrong.U", 3 * N - 1, 1, std::vector<double>(3 * N - 1, 0.0));
    const std::string nanQ = matrixFile(dir, "nan.q", 4, 1, {1.0, NAN, 0.0, 0.0});
    const std::string shortQ = matrixFile(dir, "short.q", 3, 1, {1.0, 0.0, 0.0});
    struct Case {
        std::string arguments;
        const char* message;
    };
    const Case cases[] = {
        {"--modes " + wrongRows + " " + obj + " out.ppm", "does not have 3 rows per vertex"},
        {"--modes " + modes + " --q " + nanQ + " " + obj + " out.ppm", "holds a value that is not finite at row 1"},
        {"--modes " + modes + " --q " + shortQ + " " + obj + " out.ppm", "must hold one reduced coordinate per mode"},
        {"--size 0x10 " + obj + " out.ppm", "not a size"},
        {"--random 1 " + obj + " out.ppm", "q needs modes"},
        {obj, "Usage:"},
    };
    // The message may stand anywhere in the output, but the status must be exactly 1, so a run
    // that ends by a crash doesn't count as a refusal.
    for (const Case& c : cases) {
        const ProgramRun run = runProgram(std::string(HAPTICSIM_BINARY_DIR "/hapticsim-render ") + c.arguments);
        EXPECT_EQ(run.status, 1) << c.arguments;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
    }
}
}  // namespace
