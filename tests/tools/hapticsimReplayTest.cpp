// hapticsim-replay end to end on a copy of the small demo scene: the
// figures, the recording frames, a second run reproducing the first bit for
// bit, the all-points mode, a real-time run and the refusals.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "device/trajectory.h"
#include "io/matrixFile.h"
#include "support/replayFigures.h"
#include "support/runProgram.h"
#include "support/tempDir.h"

namespace {

namespace fs = std::filesystem;

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class HapticsimReplay : public testing::Test {
protected:
    void SetUp() override {
        fs::copy(HAPTICSIM_BINARY_DIR "/scenes/small", dir.path(), fs::copy_options::recursive);
        // The preparation's radius-correction file, kept to compare with the
        // one the replay generates.
        fs::rename(dir.file("pointShell.bdtree.radiusCorrection.float"), dir.file("prepared.radiusCorrection"));
    }

    ProgramRun replay(const std::string& arguments) {
        return runProgram("cd '" + dir.path().string() + "' && '" HAPTICSIM_BINARY_DIR "/hapticsim-replay' " +
                          arguments + " </dev/null");
    }


    std::vector<float> recording(const std::string& name, int& rows, int& columns) {
        std::vector<float> data;
        EXPECT_EQ(readMatrixFloat(dir.file(name).c_str(), rows, columns, data), 0);
        return data;
    }

    TempDir dir;
};

TEST_F(HapticsimReplay, RunsTheDemoTrajectoryAndRecordsEveryTick) {
    const ProgramRun run = replay("scene.config --ticks 3000 --out first.matrix");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("Generating it now..."), std::string::npos);
    // The scene comes with the file the programs would make, byte for byte.
    EXPECT_TRUE(readAll(dir.file("prepared.radiusCorrection")) ==
                readAll(dir.file("pointShell.bdtree.radiusCorrection.float")))
        << "the prepared radius-correction file differs from the generated one";
    const auto f = replayFigures(run.output);
    for (const char* name : {"tick_us_mean", "tick_us_p50", "tick_us_p99", "tick_us_p999", "tick_us_max",
                             "max_points_in_contact", "max_force_N", "mean_points_evaluated"})
        EXPECT_EQ(f.count(name), 1u) << name;
    EXPECT_EQ(f.at("ticks"), 3000);
    EXPECT_GT(f.at("max_points_in_contact"), 0);
    EXPECT_GT(f.at("max_force_N"), 0);
    EXPECT_EQ(f.count("ticks_over_period"), 0u);

    int rows = 0, columns = 0;
    const std::vector<float> frames = recording("first.matrix", rows, columns);
    ASSERT_EQ(rows, 30);
    ASSERT_EQ(columns, 3000);
    // No indexing: each frame holds the trajectory's transform of its tick.
    Trajectory trajectory;
    ASSERT_EQ(trajectory.load(dir.file("demoTrajectory.matrix").c_str()), 0);
    for (int k : {0, 1500, 2999})
        for (int i = 0; i < 16; ++i) EXPECT_NEAR(frames[30 * k + i], trajectory.transform(k)[i], 1e-6f) << k;
    float maxContact = 0;
    for (int k = 0; k < columns; ++k) maxContact = std::max(maxContact, frames[30 * k + 24]);
    EXPECT_EQ(maxContact, f.at("max_points_in_contact"));

    // The radius-correction file now exists; a second run reproduces the first.
    const ProgramRun again = replay("scene.config --ticks 3000 --out second.matrix");
    ASSERT_EQ(again.status, 0) << again.output;
    EXPECT_EQ(again.output.find("Generating it now..."), std::string::npos);
    int rows2 = 0, columns2 = 0;
    EXPECT_EQ(recording("second.matrix", rows2, columns2), frames);
}

// The reduced coordinates of every tick, one column each, and the largest
// vertex displacement they give the deformable mesh (in mm; the scene is in
// metres); an input is never overwritten.
TEST_F(HapticsimReplay, WritesTheReducedCoordinatesAndTheLargestSurfaceDisplacement) {
    const ProgramRun run = replay("scene.config --ticks 3000 --q-out q.matrix");
    ASSERT_EQ(run.status, 0) << run.output;
    int r = 0, ticks = 0, rows = 0, modes = 0;
    const std::vector<float> q = recording("q.matrix", r, ticks);
    const std::vector<float> U = recording("deformable.U", rows, modes);
    ASSERT_EQ(r, modes);
    ASSERT_EQ(ticks, 3000);
    double largest = 0.0;
    for (int t = 0; t < ticks; ++t)
        for (int v = 0; v < rows / 3; ++v) {
            double u[3] = {0, 0, 0};
            for (int a = 0; a < 3; ++a)
                for (int j = 0; j < r; ++j) u[a] += double(U[j * rows + 3 * v + a]) * q[t * r + j];
            largest = std::max(largest, std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]));
        }
    EXPECT_GT(largest, 0.0);
    EXPECT_NEAR(replayFigures(run.output).at("max_surface_displacement_mm"), 1e3 * largest, 1e-6 + 1e-4 * largest * 1e3);

    const auto before = fs::last_write_time(dir.file("scene.config"));
    const auto size = fs::file_size(dir.file("scene.config"));
    const ProgramRun refused = replay("scene.config --ticks 10 --q-out scene.config");
    EXPECT_NE(refused.status, 0);
    EXPECT_NE(refused.output.find("would overwrite the input scene.config"), std::string::npos) << refused.output;
    EXPECT_EQ(fs::last_write_time(dir.file("scene.config")), before);
    EXPECT_EQ(fs::file_size(dir.file("scene.config")), size);
}

TEST_F(HapticsimReplay, AllPointsEvaluatesTheWholeShellEveryTick) {
    const ProgramRun run = replay("scene.config --ticks 200 --all-points");
    ASSERT_EQ(run.status, 0) << run.output;
    std::ifstream shell(dir.file("pointShell.obj"));
    int vertices = 0;
    for (std::string line; std::getline(shell, line);) vertices += line.rfind("v ", 0) == 0;
    EXPECT_EQ(replayFigures(run.output).at("mean_points_evaluated"), vertices);
}

TEST_F(HapticsimReplay, RealTimeRunCountsLateTicks) {
    const ProgramRun run = replay("scene.config --ticks 300 --realtime --rate 2000 --rigid");
    ASSERT_EQ(run.status, 0) << run.output;
    const auto f = replayFigures(run.output);
    EXPECT_EQ(f.at("ticks"), 300);
    EXPECT_EQ(f.count("ticks_over_period"), 1u);
    // 300 ticks at 2000 Hz take at least 0.15 s of wall time.
    EXPECT_GE(f.at("wall_s"), 0.14);
    // Both figures are rounded when printed: within two ticks.
    EXPECT_NEAR(f.at("achieved_rate_hz") * f.at("wall_s"), 300, 2.0);
}

// The recording may go to no input, must fit where it is going, and a
// write that fails is a failed run; an output that is refused is refused
// before any tick runs.
TEST_F(HapticsimReplay, OutputThatWouldDestroyAnInputOrCannotBeWrittenFails) {
    std::ifstream in(dir.file("scene.config"));
    const std::string config{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    struct Case {
        std::string out;
        std::string message;
        bool ran;
    } cases[] = {
        {"scene.config", "Error: the output scene.config is the input scene.config; nothing was run.", false},
        {"./demoTrajectory.matrix", "is the input demoTrajectory.matrix", false},
        {"deformable.U", "is the input deformable.U", false},
        {"configFiles", "Error: the output configFiles is a directory", false},
        {"missing/out.matrix", "the folder of the output missing/out.matrix does not exist", false},
        {"/dev/full", "Error writing the matrix to disk file: /dev/full.", true},
    };
    for (const Case& c : cases) {
        const ProgramRun run = replay("scene.config --ticks 50 --out " + c.out);
        EXPECT_EQ(run.status, 1) << c.out << "\n" << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << c.out << "\n" << run.output;
        EXPECT_EQ(run.output.find("ticks: ") != std::string::npos, c.ran) << c.out;
    }
    std::ifstream again(dir.file("scene.config"));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(again), std::istreambuf_iterator<char>()), config);
}

struct RefusalCase {
    const char* name;
    const char* arguments;
    const char* message;
};

class HapticsimReplayRefusal : public HapticsimReplay, public testing::WithParamInterface<RefusalCase> {};

TEST_P(HapticsimReplayRefusal, FailsWithAMessage) {
    dir.write("bad.matrix", std::string("\x05\0\0\0\x01\0\0\0", 8) + std::string(20, '\0'));
    const ProgramRun run = replay(GetParam().arguments);
    EXPECT_NE(run.status, 0) << run.output;
    EXPECT_NE(run.output.find(GetParam().message), std::string::npos) << run.output;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HapticsimReplayRefusal,
    testing::Values(RefusalCase{"NoScene", "", "No scene configuration file given."},
                    RefusalCase{"UnknownOption", "scene.config --fast", "Unknown or incomplete option: --fast"},
                    RefusalCase{"ZeroTicks", "scene.config --ticks 0", "The number of ticks must be"},
                    RefusalCase{"TrajectoryOfFiveRows", "scene.config --trajectory bad.matrix",
                                "has 5 rows and 1 frames"},
                    RefusalCase{"MissingTrajectory", "scene.config --trajectory none.matrix", "none.matrix"},
                    RefusalCase{"MissingSceneFile", "nothing.config --trajectory demoTrajectory.matrix",
                                "Error: could not open option file nothing.config"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
