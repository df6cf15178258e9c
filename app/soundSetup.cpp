/*
 * Loads the sound model into a SoundScene and builds one filter per frequency. setUpSound reads an
 * option file that names the data files, then loads the modes first, because their count S and
 * their vertex count are what the other files are checked against. Frequencies, amplitudes and
 * decay times follow as columns of S values, and buildFilters combines them at the end. Unusable
 * input ends the process, except for a bad neighbor line, which only leaves its entry at -1.
 */
#include "app/soundSetup.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "io/fatalErrors.h"
#include "io/fileHandle.h"
#include "io/matrixFile.h"
#include "io/optionFile.h"
#include "reduced/soundDecayScaling.h"

namespace {

// Time step of each filter in seconds, about 22.7 microseconds.
constexpr double kSamplingInterval = 1.0 / 44100.0;

// The character arrays have no initial value, so the fields are to be read only after
// readConfiguration has returned. All keys are registered without a default.
struct SoundConfiguration {
    char modesFilename[kOptionStringSize];
    char nearestNeighborsFilename[kOptionStringSize];
    char frequenciesFilename[kOptionStringSize];
    float desiredLowestFrequency = 0;
    char amplitudesFilename[kOptionStringSize];
    char decayTimesFilename[kOptionStringSize];
    float decayTimeScaling = 0, amplitudeScaling = 0;
    int numSimulatedFrequencies = 0;
};

void readConfiguration(const char* path, SoundConfiguration& c) {
    OptionFile file;
    file.registerOption("modesFilename", c.modesFilename);
    file.registerOption("FEMNearestNeighborsFilename", c.nearestNeighborsFilename);
    file.registerOption("frequenciesFilename", c.frequenciesFilename);
    file.registerOption("desiredLowestFrequency", &c.desiredLowestFrequency);
    file.registerOption("modalAmplitudesFilename", c.amplitudesFilename);
    file.registerOption("soundDecayTimesFilename", c.decayTimesFilename);
    file.registerOption("decayTimeScaling", &c.decayTimeScaling);
    file.registerOption("amplitudeScaling", &c.amplitudeScaling);
    file.registerOption("numSimulatedFrequencies", &c.numSimulatedFrequencies);
    if (file.readOptionFile(path) != 0) {
        std::printf("Error accessing/parsing file %s.\n", path);
        std::exit(1);
    }
    file.printOptionValues();
}

void readModes(const char* path, SoundScene& sound) {
    int m = 0, S = 0;
    std::vector<double> modes;
    readMatrixDoubleOrExit(path, m, S, modes);
    const std::vector<float> floats(modes.begin(), modes.end());
    // The matrix has three rows per vertex and one column per mode: 300 rows give 100 vertices.
    sound.modes = std::make_unique<PaddedModalMatrix>(m / 3, S, floats.data());
}

// One column of S values; the two codes number the row and column checks.
std::vector<double> readColumn(const char* path, int S, int rowsCode) {
    int m = 0, n = 0;
    std::vector<double> values;
    readMatrixDoubleOrExit(path, m, n, values);
    // Callers space rowsCode by two, so each check keeps its own number: 2001 and 2002 for
    // frequencies, 2003 and 2004 for amplitudes, 2005 and 2006 for decay times.
    assertEqualOrExit(m, S, rowsCode);
    assertEqualOrExit(n, 1, rowsCode + 1);
    return values;
}

void rescaleFrequencies(const char* path, float desiredLowest, std::vector<double>& f) {
    // An empty list becomes 0 and so fails the same test as a zero or negative frequency. The
    // negated comparison also catches NaN.
    const float f0 = f.empty() ? 0.0f : static_cast<float>(f[0]);
    // The scale divides by the first frequency.
    if (!(f0 > 0.0f) || !std::isfinite(f0)) {
        std::printf("Error: the first sound frequency in %s is not a positive number.\n", path);
        std::exit(1);
    }
    // Keeps the ratios between frequencies: with a desired lowest of 110, the values 220 and 440
    // become 110 and 220. f0 is a copy, so overwriting f[0] does not disturb the later elements.
    for (double& fi : f) fi = desiredLowest / f0 * fi;
}

// `count` must not exceed values.size(); setUpSound clamps it to S.
void printFirst(const char* title, const std::vector<double>& values, int count, double scale) {
    std::printf("%s", title);
    for (int i = 0; i < count; i++) std::printf("%G ", scale * values[i]);
    std::printf("\n");
}

// Needs the rescaled frequencies, decayTimes and decayTimeScaling in place. Filter i belongs to
// mode i.
void buildFilters(SoundScene& sound) {
    const int S = static_cast<int>(sound.frequencies.size());
    sound.filters.reserve(S);
    for (int i = 0; i < S; i++) {
        // Hertz to radians per second: 100 Hz gives about 628.3, and about 394784 when squared.
        const double omega = 2.0 * M_PI * sound.frequencies[i];
        const float omegaSquared = static_cast<float>(omega * omega);
        const double damping = soundDampingForDecay(sound.decayTimeScaling, sound.decayTimes[i]);
        try {
            sound.filters.emplace_back(1.0, damping, omegaSquared, kSamplingInterval);
        } catch (int code) {
            std::printf("Error: unable to initialize modal integrator for (1-indexed) frequency %d. Error code: %d.\n",
                        i + 1, code);
            std::exit(1);
        }
    }
}

}  // namespace

void readNearestNeighbors(const char* path, int numPoints, int numSoundVertices, std::vector<int>& neighbors) {
    FileHandle file(openFileOrExit(path, "r"));
    // Stays -1 if the header cannot be read, so the check against numPoints then ends the process.
    int entries = -1;
    if (std::fscanf(file.get(), "Num entries: %d\n", &entries) != 1) std::printf("Error reading file %s, line 0.\n", path);
    assertEqualOrExit(entries, numPoints, 2000);
    // A point whose line is unreadable or out of range keeps -1, so users of the table must test
    // for it before indexing.
    neighbors.assign(numPoints, -1);
    for (int i = 0; i < numPoints; i++) {
        int index = -1;
        char line[64];
        // One line per entry, so a bad line costs only its own entry.
        bool ok = std::fgets(line, sizeof line, file.get()) && std::sscanf(line, "%d", &index) == 1 && index >= 0 &&
                  index < numSoundVertices;
        if (ok) neighbors[i] = index;
        else std::printf("Error reading file %s, line %d.\n", path, i + 1);
    }
}

void setUpSound(const char* path, int numPoints, SoundScene& sound) {
    std::printf("Initializing sound simulation...\n");
    std::printf("Opening configuration file %s...\n", path);
    SoundConfiguration c;
    readConfiguration(path, c);
    readModes(c.modesFilename, sound);
    const int S = sound.modes->numModes();
    readNearestNeighbors(c.nearestNeighborsFilename, numPoints, sound.modes->numVertices(), sound.nearestNeighbors);
    sound.frequencies = readColumn(c.frequenciesFilename, S, 2001);
    rescaleFrequencies(c.frequenciesFilename, c.desiredLowestFrequency, sound.frequencies);
    // Never more than the file holds.
    const int shown = std::max(0, std::min(c.numSimulatedFrequencies, S));
    // numSimulatedFrequencies limits only these printed lists; buildFilters makes a filter for
    // each of the S frequencies.
    printFirst("Simulated sound frequencies:\n", sound.frequencies, shown, 1.0);
    sound.amplitudes = readColumn(c.amplitudesFilename, S, 2003);
    sound.decayTimes = readColumn(c.decayTimesFilename, S, 2005);
    sound.forces.assign(S, 0.0f);
    sound.displacements.assign(S, 0.0f);
    sound.velocities.assign(S, 0.0f);
    sound.decayTimeScaling = c.decayTimeScaling;
    sound.amplitudeScaling = c.amplitudeScaling;
    buildFilters(sound);
    // The stored decay times stay unscaled and the factor is applied just for printing: 0.5 with a
    // scaling of 2 shows as 1.
    printFirst("Sound decay rates (seconds for signal to decay 10dB):\n", sound.decayTimes, shown, c.decayTimeScaling);
}
