/*
 * Loads the sound model and builds one filter per mode. The modes matrix is read first, because
 * its column count fixes the length of every later column and its vertex count bounds the neighbor
 * indices. Frequencies are then rescaled and the filters tuned from them and from the scaled decay
 * times. Unusable configuration, modes or columns end the process, while a bad neighbor line costs
 * only that entry.
 */
#include "scene/soundSetup.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "io/fatalErrors.h"
#include "io/fileHandle.h"
#include "io/matrixFile.h"
#include "io/optionFile.h"
#include "reduced/soundDecayScaling.h"

namespace {

// In seconds, for 44100 samples per second.
constexpr double kSamplingInterval = 1.0 / 44100.0;

// Exists only during the setup; what is needed later is copied into the SoundScene.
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

// Options are bound to their fields first, and reading the file then fills them, so an option must
// be registered before readOptionFile runs.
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
    // Without a mode the header's row count is bounded by nothing in the
    // file, yet the matrix would be allocated by it.
    if (S < 1) {
        std::printf("Error: the sound modes file %s holds no modes.\n", path);
        std::exit(1);
    }
    // Each vertex has three rows, one per coordinate: 3000 rows make 1000 vertices, and 3001 are
    // refused, since the division below would drop the odd row.
    if (m % 3 != 0) {
        std::printf("Error: the sound modes file %s has %d rows, not three per vertex.\n", path, m);
        std::exit(1);
    }
    // The modes are kept as floats: a value past their range would become
    // an infinity.
    for (std::size_t i = 0; i < modes.size(); i++)
        if (std::fabs(modes[i]) > FLT_MAX) {
            // The matrix is stored column by column, so entry i lies at row i % m and column i /
            // m, both counted from 0: with 6 rows, entry 8 is row 2, column 1.
            std::printf("Error: matrix file %s holds a value too large for a float at row %d, column %d.\n", path,
                        static_cast<int>(i % m), static_cast<int>(i / m));
            std::exit(1);
        }
    const std::vector<float> floats(modes.begin(), modes.end());
    sound.modes = std::make_unique<PaddedModalMatrix>(m / 3, S, floats.data());
}

// One column of S values; the two codes number the row and column checks.
std::vector<double> readColumn(const char* path, int S, int rowsCode) {
    int m = 0, n = 0;
    std::vector<double> values;
    readMatrixDoubleOrExit(path, m, n, values);
    // Each call uses two codes, rowsCode and the next one, so callers step by two: 2001, 2003,
    // 2005. Code 2000 belongs to the neighbor count.
    assertEqualOrExit(m, S, rowsCode);
    assertEqualOrExit(n, 1, rowsCode + 1);
    return values;
}

// Multiplies all frequencies by one factor, so the first lands on the desired value and the ratios
// stay: 100 and 250 with a desired 200 become 200 and 500.
void rescaleFrequencies(const char* path, float desiredLowest, std::vector<double>& f) {
    // An empty column counts as 0 and fails the test below. The test is written as a negation so
    // that a NaN fails it too.
    const float f0 = f.empty() ? 0.0f : static_cast<float>(f[0]);
    // The scale divides by the first frequency.
    if (!(f0 > 0.0f) || !std::isfinite(f0)) {
        std::printf("Error: the first sound frequency in %s is not a positive number.\n", path);
        std::exit(1);
    }
    for (double& fi : f) fi = desiredLowest / f0 * fi;
}

// The count is not checked here and must not exceed the number of values. The scale affects only
// the printed numbers.
void printFirst(const char* title, const std::vector<double>& values, int count, double scale) {
    std::printf("%s", title);
    for (int i = 0; i < count; i++) std::printf("%G ", scale * values[i]);
    std::printf("\n");
}

// Needs the rescaled frequencies, the decay times and the decay scaling in place. The panel later
// holds spans over the filters and the decay times, so neither vector may be resized after the
// setup.
void buildFilters(SoundScene& sound) {
    const int S = static_cast<int>(sound.frequencies.size());
    sound.filters.reserve(S);
    for (int i = 0; i < S; i++) {
        // Turns cycles per second into radians per second: 440 Hz gives about 2764.6, whose square
        // is about 7.64 million.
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

// One whole line of the file, however long (so a long line cannot spill
// into the next entry); false at the end of the file.
bool readWholeLine(std::FILE* file, std::string& line) {
    char* raw = nullptr;
    std::size_t capacity = 0;
    const ssize_t length = getline(&raw, &capacity, file);
    // getline may allocate its buffer even when it fails, so ownership is taken before the length
    // is tested. The buffer comes from malloc and must go back through free.
    std::unique_ptr<char, decltype(&std::free)> owner(raw, &std::free);
    if (length < 0) return false;
    // Copying by length keeps any zero byte inside the line, which the callers look for.
    line.assign(raw, static_cast<std::size_t>(length));
    return true;
}

// An entry line holds one vertex index of the sound mesh and nothing else
// (blanks and the line end aside).
bool parseNeighbor(const std::string& line, int numSoundVertices, int& index) {
    // strtol stops at a zero byte, so whatever follows one would go unnoticed.
    if (line.find('\0') != std::string::npos) return false;
    const char* text = line.c_str();
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    // Refuses a line without digits, a number that overflows a long, and an index outside the
    // mesh: with 100 vertices, 99 passes and 100 does not.
    if (end == text || errno != 0 || value < 0 || value >= numSoundVertices) return false;
    // Only white space may follow the number, so "12 7" is refused rather than read as 12.
    for (; *end != '\0'; ++end)
        if (!std::isspace(static_cast<unsigned char>(*end))) return false;
    index = static_cast<int>(value);
    return true;
}

bool isBlank(const std::string& line) {
    // An empty line counts as blank. The cast is needed because isspace is undefined for negative
    // character values.
    return std::all_of(line.begin(), line.end(), [](char c) { return std::isspace(static_cast<unsigned char>(c)); });
}

}  // namespace

void readNearestNeighbors(const char* path, int numPoints, int numSoundVertices, std::vector<int>& neighbors) {
    FileHandle file(openFileOrExit(path, "r"));
    std::string line;
    // A missing or malformed header leaves -1, which matches no point count, so the check below
    // ends the process after the message.
    int entries = -1;
    if (!readWholeLine(file.get(), line) || line.find('\0') != std::string::npos ||
        std::sscanf(line.c_str(), "Num entries: %d", &entries) != 1)
        std::printf("Error reading file %s, line 0.\n", path);
    assertEqualOrExit(entries, numPoints, 2000);
    // A point whose line is bad or missing keeps -1, so users of the list must expect it.
    neighbors.assign(numPoints, -1);
    // One line per entry, so a bad line costs only its own entry.
    for (int i = 0; i < numPoints; i++) {
        int index = -1;
        if (readWholeLine(file.get(), line) && parseNeighbor(line, numSoundVertices, index)) neighbors[i] = index;
        else std::printf("Error reading file %s, line %d.\n", path, i + 1);
    }
    // Anything after the last entry would be silently ignored otherwise.
    while (readWholeLine(file.get(), line))
        if (!isBlank(line)) {
            // One message is enough, so reading stops at the first surplus entry; blank lines at
            // the end are accepted.
            std::printf("Error: file %s holds more than %d entries; the rest is ignored.\n", path, numPoints);
            break;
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
    // The configured count limits only what is printed; filters are built for all S modes. A count
    // of 0 or less prints just the title.
    printFirst("Simulated sound frequencies:\n", sound.frequencies, shown, 1.0);
    sound.amplitudes = readColumn(c.amplitudesFilename, S, 2003);
    sound.decayTimes = readColumn(c.decayTimesFilename, S, 2005);
    sound.forces.assign(S, 0.0f);
    sound.displacements.assign(S, 0.0f);
    sound.velocities.assign(S, 0.0f);
    // Must be set before buildFilters, which derives each filter's damping from it.
    sound.decayTimeScaling = c.decayTimeScaling;
    sound.amplitudeScaling = c.amplitudeScaling;
    buildFilters(sound);
    // The stored decay times stay unscaled; only the print-out multiplies them, so 0.5 with a
    // scaling of 2 shows as 1.
    printFirst("Sound decay rates (seconds for signal to decay 10dB):\n", sound.decayTimes, shown, c.decayTimeScaling);
}
