// hapticsim-prep as a program: its options, its refusals, and OBJ input
// through tetgen. A refused or failed run leaves no scene folder behind.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "io/matrixFile.h"

#include <sys/wait.h>
#include <unistd.h>

#include "support/runProgram.h"
#include "support/tempDir.h"

namespace {

ProgramRun prep(const std::string& arguments) {
    return runProgram(std::string(HAPTICSIM_BINARY_DIR "/hapticsim-prep ") + arguments);
}

// A closed cube, corners wound outward.
const char* kCube =
    "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0 0 1\nv 1 0 1\nv 1 1 1\nv 0 1 1\n"
    "f 1 4 3 2\nf 5 6 7 8\nf 1 2 6 5\nf 3 4 8 7\nf 2 3 7 6\nf 1 5 8 4\n";

// Small enough to run in a second or two.
const std::string kQuick = " --modes 4 --points 200 --field-resolution 16 --elements 3";

TEST(PrepCommand, HelpSucceeds) {
    ProgramRun run = prep("--help");
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.output.find("Usage: hapticsim-prep"), std::string::npos);
}

TEST(PrepCommand, BadCommandLinesAreRefusedWithoutWritingAnything) {
    TempDir dir;
    const std::string out = " --out " + dir.file("scene");
    struct Case {
        std::string arguments;
        std::string message;
    } cases[] = {
        {"", "Error: no shape given."},
        {"cube" + out, "Error: unknown shape \"cube\""},
        {"bar", "Error: --out DIR is required."},
        {"bar --modes 0" + out, "Error: invalid option or value \"--modes\" 0"},
        {"bar --young -5" + out, "Error: invalid option or value \"--young\" -5"},
        {"bar --poisson 0.5" + out, "Error: invalid option or value \"--poisson\" 0.5"},
        {"bar --length nan" + out, "Error: invalid option or value \"--length\" nan"},
        {"bar --field-resolution 100" + out, "Error: invalid option or value \"--field-resolution\" 100"},
        {"bar --fix-axis w" + out, "Error: invalid option or value \"--fix-axis\" w"},
        {"bar --colour red" + out, "Error: invalid option or value \"--colour\""},
        {"bar --tool cone" + out, "Error: invalid option or value \"--tool\" cone"},
        {"bar --kvc 0" + out, "Error: invalid option or value \"--kvc\" 0"},
        {"bar --damping-ratio -0.1" + out, "Error: invalid option or value \"--damping-ratio\" -0.1"},
        {"bar" + out + " --modes", "Error: invalid option or value \"--modes\""},
    };
    for (const Case& c : cases) {
        ProgramRun run = prep(c.arguments);
        EXPECT_EQ(run.status, 2) << c.arguments;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << c.arguments << "\n" << run.output;
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(PrepCommand, UnusableInputFailsAndLeavesNoScene) {
    TempDir dir;
    // An open box: the cube without its top.
    std::string open = dir.write("open.obj", std::string(kCube).substr(0, std::string(kCube).rfind("f 2 3 7 6")));
    struct Case {
        std::string arguments;
        std::string message;
    } cases[] = {
        {"obj " + dir.file("missing.obj"), "Error: cannot read"},
        {"obj " + open, "is not closed"},
        {"obj " + dir.write("nan.obj", "v nan 0 0\n" + std::string(kCube).substr(8)), "line 1: Invalid vertex"},
        {"bar --fix-below 10", "Error: the shape leaves no free vertex."},
        {"bar --fix-below -10", "Error: no vertex is fixed, so the object is not anchored."},
    };
    for (const Case& c : cases) {
        ProgramRun run = prep(c.arguments + kQuick + " --out " + dir.file("scene"));
        EXPECT_EQ(run.status, 1) << c.arguments;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << c.arguments << "\n" << run.output;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            EXPECT_EQ(entry.path().extension(), ".obj") << "left behind: " << entry.path();
    }
}

// Values given on the command line stand in the scene file and the summary
// instead of the derived ones.
TEST(PrepCommand, GivenContactAndDampingValuesReplaceTheDerivedOnes) {
    TempDir dir;
    const std::string out = dir.file("scene");
    ProgramRun run = prep("bar" + kQuick + " --kvc 0.3 --kwall 0.7 --damping-ratio 0.05 --compliance 2 --out " + out);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("kWall 0.7 N/mm, kVC 0.3 N/mm"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("deformableObjectCompliance 2\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Damping: ratio 0.05 at"), std::string::npos) << run.output;
    std::ifstream config(out + "/scene.config");
    std::string text((std::istreambuf_iterator<char>(config)), std::istreambuf_iterator<char>());
    for (const char* line : {"*kVC\n0.3\n", "*kWall\n0.7\n", "*deformableObjectCompliance\n2\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
}

TEST(PrepCommand, ClosedObjMeshBecomesASceneThatReplacesAnOldOne) {
    TempDir dir;
    std::string cube = dir.write("cube.obj", kCube);
    std::string out = dir.file("scene");
    ProgramRun run = prep("obj " + cube + kQuick + " --out " + out);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("Frequencies (Hz):"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(out + "/scene.config"));
    EXPECT_TRUE(std::filesystem::exists(out + "/pointShell.bdtree"));
    std::filesystem::remove(out + "/scene.config");  // the new run must bring it back
    run = prep("obj " + cube + kQuick + " --out " + out);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(std::filesystem::exists(out + "/scene.config"));
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_TRUE(entry.path() == out || entry.path() == cube) << "left behind: " << entry.path();
}

std::string fileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Both scene folders hold the same files, byte for byte.
void expectSameScene(const std::string& one, const std::string& two) {
    int files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(one)) {
        if (!entry.is_regular_file()) continue;
        ++files;
        const std::filesystem::path other = two / std::filesystem::relative(entry.path(), one);
        ASSERT_TRUE(std::filesystem::exists(other)) << other;
        EXPECT_TRUE(fileBytes(entry.path()) == fileBytes(other)) << "differs: " << other;
    }
    for (const auto& entry : std::filesystem::recursive_directory_iterator(two))
        files -= entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 0) << "the scenes hold different files";
    EXPECT_TRUE(std::filesystem::exists(two + "/deformable.cubic"));
}

// The polynomial's elements (over a thousand: several blocks, the last one
// partial), the point shell's points and tree levels (several blocks too)
// and the field's slabs are shared among the threads, and every file comes
// out the same, byte for byte.
TEST(PrepCommand, TheSceneIsTheSameWhateverTheNumberOfThreads) {
    TempDir dir;
    const std::string one = dir.file("one"), two = dir.file("two");
    ProgramRun single = prep("bar" + kQuick + " --points 9000 --threads 1 --out " + one);
    ASSERT_EQ(single.status, 0) << single.output;
    ProgramRun shared = prep("bar" + kQuick + " --points 9000 --threads 2 --out " + two);
    ASSERT_EQ(shared.status, 0) << shared.output;
    expectSameScene(one, two);
}

// mpirun with two ranks on this machine (more ranks than free cores, and
// allowed as root in these runs only), or the reason it cannot run.
std::string mpiUnavailable() {
#ifndef HAPTICSIM_MPI
    return "hapticsim-prep was built without MPI";
#else
    if (runProgram("command -v mpirun >/dev/null", false).status != 0) return "mpirun is not installed";
    return {};
#endif
}

const std::string kMpirun = "OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1 mpirun --oversubscribe ";

// Two ranks share the polynomial's blocks and the rigid tool field's slabs
// (each rank also on two threads); rank 0 gathers them in order and writes
// the same scene as one process does. The deformable tool's own field is
// rank 0's alone.
TEST(PrepCommand, TwoRanksWriteTheSceneOfOneProcess) {
    if (std::string why = mpiUnavailable(); !why.empty()) GTEST_SKIP() << why;
    TempDir dir;
    const std::string one = dir.file("one"), two = dir.file("two");
    const std::string options = "bar" + kQuick + " --points 9000 --field-resolution 32 --deformable-tool --out ";
    ProgramRun single = prep(options + one + " --threads 1");
    ASSERT_EQ(single.status, 0) << single.output;
    ProgramRun ranks = runProgram(kMpirun + "-n 2 " HAPTICSIM_BINARY_DIR "/hapticsim-prep " + options + two);
    ASSERT_EQ(ranks.status, 0) << ranks.output;
    EXPECT_NE(ranks.output.find("Scene written to " + two), std::string::npos) << ranks.output;
    expectSameScene(one, two);
}

// Rank 1 runs where the tool's mesh (a relative path) is not: it fails,
// rank 0 names it and the job ends without a scene, nor a half-made one.
TEST(PrepCommand, AFailingRankEndsTheJobWithoutAScene) {
    if (std::string why = mpiUnavailable(); !why.empty()) GTEST_SKIP() << why;
    TempDir dir;
    dir.write("here/tool.obj", kCube);
    std::filesystem::create_directory(dir.file("elsewhere"));
    const std::string command =
        HAPTICSIM_BINARY_DIR "/hapticsim-prep bar" + kQuick + " --tool tool.obj --out " + dir.file("scene");
    ProgramRun run = runProgram(kMpirun + "-n 1 --wdir " + dir.file("here") + " " + command + " : -n 1 --wdir " +
                                dir.file("elsewhere") + " " + command);
    EXPECT_NE(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("Error: rank 1: cannot read tool.obj"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Scene written"), std::string::npos) << run.output;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_TRUE(entry.path().filename() == "here" || entry.path().filename() == "elsewhere")
            << "left behind: " << entry.path();
}

// The number after `label` in a program's output, or NaN.
double numberAfter(const std::string& output, const std::string& label) {
    const std::size_t at = output.find(label);
    return at == std::string::npos ? std::nan("") : std::stod(output.substr(at + label.size()));
}

// The force the summary gives for a dent of a tenth of the bar's height,
// held in a replay (the steady press holds a fifth more; the dent is scaled
// back to the summary's force), dents it by that tenth: 4 mm.
TEST(PrepCommand, TheSummarysDentForceDentsTheBarByATenthOfItsHeightInAReplay) {
    TempDir dir;
    const std::string out = dir.file("bar");
    ProgramRun made = prep("bar --young 2e7 --modes 10 --derivatives 3 --points 3000 --field-resolution 32 --no-sound "
                           "--out " + out);
    ASSERT_EQ(made.status, 0) << made.output;
    const double dentForce = numberAfter(made.output, "Force for a dent of 10% of the height (4 mm): ");
    const double pressForce = numberAfter(made.output, "steadyPress.matrix holds ");
    ASSERT_GT(dentForce, 0.0) << made.output;
    ASSERT_NEAR(pressForce, 1.2 * dentForce, 1e-3 * dentForce);

    ProgramRun run = runProgram("cd '" + out + "' && '" HAPTICSIM_BINARY_DIR
                                "/hapticsim-replay' scene.config --trajectory steadyPress.matrix --out rec.matrix </dev/null");
    ASSERT_EQ(run.status, 0) << run.output;
    int rows = 0, ticks = 0;
    std::vector<float> frames;
    ASSERT_EQ(readMatrixFloat((out + "/rec.matrix").c_str(), rows, ticks, frames), 0);
    ASSERT_EQ(rows, 30);
    // The last second of the hold (descent 1.2 s, hold 4 s, rise 1 s).
    ASSERT_GT(ticks, 5200);
    double held = 0.0;
    for (int t = 4200; t < 5200; ++t)
        held += std::hypot(frames[30 * t + 16], frames[30 * t + 17], frames[30 * t + 18]) / 1000.0;
    EXPECT_NEAR(held, pressForce, 0.1 * pressForce);
    const double dent = numberAfter(run.output, "max_surface_displacement_mm: ");
    EXPECT_NEAR(dent * dentForce / held, 4.0, 1.0) << "dent " << dent << " mm at " << held << " N";
}

std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The tool replaces only a folder it made that holds nothing else; every
// other destination is refused before any work, and left as it was.
TEST(PrepCommand, NeverReplacesWhatItDidNotMake) {
    TempDir dir;
    const std::string cube = dir.write("meshes/cube.obj", kCube);
    const std::string notes = dir.write("notes.txt", "a user's file");
    const std::string scene = dir.file("scene");
    ASSERT_EQ(prep("bar" + kQuick + " --out " + scene).status, 0);
    const std::string config = fileText(scene + "/scene.config");
    dir.write("scene/mine.txt", "added by the user");
    dir.write("plain/a.txt", "a folder the tool did not make");
    std::filesystem::create_directory(dir.file("empty"));
    struct Case {
        std::string arguments;
        std::string message;
    } cases[] = {
        {"bar --out " + notes, "Error: the output " + notes + " exists and is not a scene folder made by hapticsim-prep."},
        {"obj " + cube + " --out " + cube, "Error: the output " + cube + " is the input " + cube + "."},
        {"obj " + cube + " --out " + dir.file("meshes"),
         "Error: the output folder " + dir.file("meshes") + " holds the input " + cube + "."},
        {"bar --out " + scene, "Error: the output folder " + scene + " holds mine.txt, which hapticsim-prep did not make."},
        {"bar --out " + dir.file("plain"), "was not made by hapticsim-prep (it has no .hapticsim-scene stamp)"},
        {"bar --out " + dir.file("empty"), "was not made by hapticsim-prep"},
    };
    for (const Case& c : cases) {
        const ProgramRun run = prep(c.arguments + kQuick);
        EXPECT_EQ(run.status, 1) << c.arguments;
        EXPECT_EQ(run.output.rfind("Error: the output ", 0), 0u) << c.arguments << "\n" << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << c.arguments << "\n" << run.output;
        EXPECT_EQ(run.output.find("Volume mesh"), std::string::npos) << "work began: " << c.arguments;
    }
    EXPECT_EQ(fileText(notes), "a user's file");
    EXPECT_EQ(fileText(cube), kCube);
    EXPECT_EQ(fileText(scene + "/scene.config"), config);
    EXPECT_EQ(fileText(scene + "/mine.txt"), "added by the user");
    EXPECT_TRUE(std::filesystem::exists(dir.file("plain/a.txt")));
    EXPECT_TRUE(std::filesystem::exists(dir.file("empty")));
}

// A killed run leaves "DIR.partial-PID": the next run removes it when its
// process is gone, and leaves alone one whose process still runs.
TEST(PrepCommand, HalfMadeScenesOfKilledRunsAreCleanedUp) {
    TempDir dir;
    const pid_t gone = fork();
    if (gone == 0) _exit(0);
    waitpid(gone, nullptr, 0);
    const std::string stamp = "hapticsim-prep scene\n";
    const std::string dead = "scene.partial-" + std::to_string(gone), alive = "scene.partial-" + std::to_string(getpid());
    dir.write(dead + "/.hapticsim-scene", stamp);
    dir.write(dead + "/deformable.U", "half written");
    dir.write(alive + "/.hapticsim-scene", stamp);
    dir.write("scene.partial-notanumber/.hapticsim-scene", stamp);
    ASSERT_EQ(prep("bar" + kQuick + " --out " + dir.file("scene")).status, 0);
    EXPECT_FALSE(std::filesystem::exists(dir.file(dead)));
    EXPECT_TRUE(std::filesystem::exists(dir.file(alive)));
    EXPECT_TRUE(std::filesystem::exists(dir.file("scene.partial-notanumber")));
}

}  // namespace
