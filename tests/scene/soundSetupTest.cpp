// The sound set-up: the nearest-neighbour file's per-line reading and the
// whole configuration of the small demo scene.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "reduced/paddedModalMatrix.h"
#include "scene/sceneAssembly.h"
#include "scene/soundSetup.h"
#include "io/matrixFile.h"
#include "support/captureStdout.h"
#include "support/tempDir.h"

namespace {

struct NeighborCase {
    const char* name;
    std::string file;
    std::vector<int> expected;  // three points, a sound mesh of 5 vertices
    const char* message;        // printed, or "" for none
};

class NearestNeighbors : public testing::TestWithParam<NeighborCase> {};

TEST_P(NearestNeighbors, BadLinesCostOnlyTheirOwnEntry) {
    const NeighborCase& c = GetParam();
    TempDir dir;
    const std::string path = dir.write("nn", c.file);
    std::vector<int> neighbors;
    const std::string out = captureStdout([&] { readNearestNeighbors(path.c_str(), 3, 5, neighbors); });
    EXPECT_EQ(neighbors, c.expected);
    if (*c.message == '\0') EXPECT_EQ(out, "");
    else EXPECT_NE(out.find(path + c.message), std::string::npos) << out;
}

const std::string kLong(200, ' ');

INSTANTIATE_TEST_SUITE_P(
    Lines, NearestNeighbors,
    testing::Values(
        NeighborCase{"Valid", "Num entries: 3\n0\n4\n2\n", {0, 4, 2}, ""},
        NeighborCase{"CarriageReturns", "Num entries: 3\r\n1\r\n2\r\n3\r\n", {1, 2, 3}, ""},
        NeighborCase{"NotANumber", "Num entries: 3\n0\nx\n2\n", {0, -1, 2}, ", line 2."},
        NeighborCase{"PastTheSoundMesh", "Num entries: 3\n0\n5\n2\n", {0, -1, 2}, ", line 2."},
        NeighborCase{"Negative", "Num entries: 3\n-1\n1\n2\n", {-1, 1, 2}, ", line 1."},
        NeighborCase{"PastTheIntRange", "Num entries: 3\n4294967297\n1\n2\n", {-1, 1, 2}, ", line 1."},
        NeighborCase{"TrailingText", "Num entries: 3\n1x\n1\n2\n", {-1, 1, 2}, ", line 1."},
        NeighborCase{"NulByte", std::string("Num entries: 3\n1\0\n1\n2\n", 22), {-1, 1, 2}, ", line 1."},
        // A long line used to spill into the next entry, shifting every
        // later point onto its neighbour's vertex.
        NeighborCase{"LongLineStaysOneEntry", "Num entries: 3\n1" + kLong + "3\n4\n2\n", {-1, 4, 2}, ", line 1."},
        NeighborCase{"TooFewLines", "Num entries: 3\n1\n", {1, -1, -1}, ", line 2."},
        NeighborCase{"MoreLinesThanEntries", "Num entries: 3\n1\n2\n3\n4\n", {1, 2, 3},
                     " holds more than 3 entries; the rest is ignored."},
        NeighborCase{"TrailingBlankLines", "Num entries: 3\n1\n2\n3\n\n \n", {1, 2, 3}, ""}),
    [](const testing::TestParamInfo<NeighborCase>& info) { return std::string(info.param.name); });

TEST(NearestNeighborsHeader, CountOtherThanThePointShellsEndsTheProgram) {
    TempDir dir;
    for (const char* file : {"Num entries: 4\n0\n0\n0\n0\n", "entries 3\n0\n0\n0\n", ""}) {
        const std::string path = dir.write("nn", file);
        std::vector<int> neighbors;
        EXPECT_EXIT(
            {
                stdoutToStderr();
                readNearestNeighbors(path.c_str(), 3, 5, neighbors);
            },
            testing::ExitedWithCode(1), "\\(2000\\)")
            << file;
    }
}

TEST(SoundSetUp, SmallSceneTunesOneFilterPerModeFromItsLowestFrequency) {
    const std::string scene = HAPTICSIM_BINARY_DIR "/scenes/small";
    int numPoints = 0;
    std::ifstream(scene + "/sound.nearestNeighbors").ignore(13) >> numPoints;
    SoundScene sound;
    // The configuration names its files relative to the scene folder.
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(scene);
    const std::string out = captureStdout([&] { setUpSound("sound.config", numPoints, sound); });
    std::filesystem::current_path(previous);
    EXPECT_EQ(sound.nearestNeighbors.size(), static_cast<std::size_t>(numPoints));
    const std::size_t S = sound.frequencies.size();
    ASSERT_GT(S, 0u);
    EXPECT_EQ(static_cast<std::size_t>(sound.modes->numModes()), S);
    EXPECT_EQ(sound.filters.size(), S);
    EXPECT_EQ(sound.amplitudes.size(), S);
    EXPECT_EQ(sound.decayTimes.size(), S);
    EXPECT_NE(out.find("Simulated sound frequencies:"), std::string::npos);
    // The first frequency becomes the desired lowest one; the rest keep
    // their ratios, so none falls below it.
    for (double f : sound.frequencies) EXPECT_GE(f, sound.frequencies[0] * (1 - 1e-9));
}

// The scene assembly hands the sound's modes and nearest-neighbour table to
// the shared state, with a zero force and work value per sound mode.
TEST(SoundSetUp, TheAssemblyAttachesTheSoundDataToTheState) {
    SceneConfiguration config{};
    PanelVariables variables;
    PanelContext context{config, variables};
    static AssembledScene scene;  // the state is published for the servo callback
    // A copy: the assembly writes the tree's radius-correction file beside it.
    TempDir dir;
    std::filesystem::copy(HAPTICSIM_BINARY_DIR "/scenes/small", dir.path(), std::filesystem::copy_options::recursive);
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    captureStdout([&] {
        readSceneConfiguration("scene.config", false, config);
        assembleScene(config, scene, context);
    });
    std::filesystem::current_path(previous);
    const SoundData& sound = scene.haptic.state->sound;
    ASSERT_EQ(sound.modes, scene.sound.modes.get());
    const std::size_t S = static_cast<std::size_t>(sound.modes->numModes());
    EXPECT_EQ(sound.modalForces, std::vector<float>(S, 0.0f));
    EXPECT_EQ(sound.modalWork, std::vector<float>(S, 0.0f));
    EXPECT_EQ(sound.nearestNeighbours, scene.sound.nearestNeighbors.data());
}

// A valid set of two modes on a sound mesh of five vertices with one file
// replaced: each bad file ends the set-up with its message and status 1.
struct BadSoundFile {
    const char* file;
    int rows, columns;
    std::vector<double> values;
    const char* message;
};

class SoundSetUpRefuses : public testing::TestWithParam<BadSoundFile> {};

TEST_P(SoundSetUpRefuses, ItsFileWithAMessage) {
    TempDir dir;
    const std::vector<double> modes(15 * 2, 0.25), frequencies = {150, 420}, amplitudes = {1, 0.5}, decays = {1, 0.2};
    writeMatrixDouble(dir.file("modes").c_str(), 15, 2, modes.data());
    writeMatrixDouble(dir.file("frequencies").c_str(), 2, 1, frequencies.data());
    writeMatrixDouble(dir.file("amplitudes").c_str(), 2, 1, amplitudes.data());
    writeMatrixDouble(dir.file("decayTimes").c_str(), 2, 1, decays.data());
    dir.write("neighbors", "Num entries: 2\n0\n4\n");
    const std::string config = dir.write(
        "sound.config",
        "*modesFilename\n" + dir.file("modes") + "\n*FEMNearestNeighborsFilename\n" + dir.file("neighbors") +
            "\n*frequenciesFilename\n" + dir.file("frequencies") + "\n*desiredLowestFrequency\n200\n" +
            "*modalAmplitudesFilename\n" + dir.file("amplitudes") + "\n*soundDecayTimesFilename\n" +
            dir.file("decayTimes") + "\n*decayTimeScaling\n1\n*amplitudeScaling\n1\n*numSimulatedFrequencies\n2\n");
    const BadSoundFile& c = GetParam();
    if (c.file != nullptr) writeMatrixDouble(dir.file(c.file).c_str(), c.rows, c.columns, c.values.data());
    SoundScene sound;
    if (c.file == nullptr) {  // the valid set itself
        captureStdout([&] { setUpSound(config.c_str(), 2, sound); });
        EXPECT_EQ(sound.filters.size(), 2u);
        EXPECT_NEAR(sound.frequencies[1], 560.0, 1e-3);  // 200 / 150 x 420, the ratio in float
        return;
    }
    EXPECT_EXIT(
        {
            stdoutToStderr();
            setUpSound(config.c_str(), 2, sound);
        },
        testing::ExitedWithCode(1), c.message);
}

INSTANTIATE_TEST_SUITE_P(
    Files, SoundSetUpRefuses,
    testing::Values(
        BadSoundFile{nullptr, 0, 0, {}, ""},
        // A header of many rows and no column used to allocate gigabytes.
        BadSoundFile{"modes", 1 << 28, 0, {}, "holds no modes"},
        BadSoundFile{"modes", 14, 1, std::vector<double>(14, 0.5), "has 14 rows, not three per vertex"},
        BadSoundFile{"modes", 3, 1, {0.5, 1e39, 0.5}, "too large for a float at row 1, column 0"},
        BadSoundFile{"frequencies", 2, 1, {0, 420}, "first sound frequency .* is not a positive number"},
        BadSoundFile{"frequencies", 3, 1, {150, 420, 600}, "\\(2001\\)"},
        // A negative decay time made a filter that grows.
        BadSoundFile{"decayTimes", 2, 1, {1, -0.2}, "unable to initialize modal integrator for \\(1-indexed\\) "
                                                    "frequency 2"}));

}  // namespace
