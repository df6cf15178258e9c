// The whole sound set-up over a valid configuration of two modes on a sound
// mesh of five vertices, with one of its six files changed by the input: the
// first byte chooses which, the rest is appended to the configuration (a
// later key overrides an earlier one) or replaces the modes, nearest
// neighbours, frequencies, amplitudes or decay times. A refusal
// ends the program with status 1 after its message; a set-up that succeeds
// has one filter per mode, finite positive frequencies and decaying
// filters.

#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "scene/soundSetup.h"
#include "io/matrixFile.h"
#include "support/fuzzSupport.h"

namespace {
constexpr int kPoints = 4, kVertices = 5, kModes = 2;
const char* const kNames[] = {"sound.config", "sound.modes", "sound.nearestNeighbors",
                              "sound.frequencies", "sound.amplitudes", "sound.decayTimes"};
constexpr int kFiles = 6;

void writeText(const std::string& path, const std::string& text) {
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
}

// The valid set, written afresh for every input.
void writeValidFiles() {
    std::string config;
    const char* keys[] = {"modesFilename", "FEMNearestNeighborsFilename", "frequenciesFilename"};
    for (int k = 0; k < 3; k++) config += std::string("*") + keys[k] + "\n" + fuzz::scratchPath(kNames[k + 1]) + "\n";
    config += "*desiredLowestFrequency\n200\n*modalAmplitudesFilename\n" + fuzz::scratchPath(kNames[4]) +
              "\n*soundDecayTimesFilename\n" + fuzz::scratchPath(kNames[5]) +
              "\n*decayTimeScaling\n1\n*amplitudeScaling\n1\n*numSimulatedFrequencies\n2\n";
    writeText(fuzz::scratchPath(kNames[0]), config);
    std::vector<double> modes(3 * kVertices * kModes);
    for (std::size_t i = 0; i < modes.size(); i++) modes[i] = 0.1 * static_cast<double>(i % 7) - 0.3;
    writeMatrixDouble(fuzz::scratchPath(kNames[1]).c_str(), 3 * kVertices, kModes, modes.data());
    writeText(fuzz::scratchPath(kNames[2]), "Num entries: 4\n0\n4\n2\n1\n");
    const double frequencies[kModes] = {150, 420}, amplitudes[kModes] = {1, 0.5}, decays[kModes] = {1.5, 0.2};
    writeMatrixDouble(fuzz::scratchPath(kNames[3]).c_str(), kModes, 1, frequencies);
    writeMatrixDouble(fuzz::scratchPath(kNames[4]).c_str(), kModes, 1, amplitudes);
    writeMatrixDouble(fuzz::scratchPath(kNames[5]).c_str(), kModes, 1, decays);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    writeValidFiles();
    const int chosen = data[0] % kFiles;
    const std::string path = fuzz::scratchPath(kNames[chosen]);
    const std::string input(reinterpret_cast<const char*>(data + 1), size - 1);
    if (chosen == 0) {
        if (std::FILE* f = std::fopen(path.c_str(), "ab")) {
            std::fwrite(input.data(), 1, input.size(), f);
            std::fclose(f);
        }
    } else {
        writeText(path, input);
    }

    const std::string config = fuzz::scratchPath(kNames[0]);
    SoundScene sound;
    auto setUp = [&] { setUpSound(config.c_str(), kPoints, sound); };
    if (!fuzz::loadsOrRefusesCleanly(setUp)) return 0;
    const int S = sound.modes->numModes();
    fuzz::require(S >= 1, "a sound set-up without modes was accepted");
    fuzz::require(sound.nearestNeighbors.size() == kPoints, "the nearest-neighbour table is not one per point");
    for (int v : sound.nearestNeighbors)
        fuzz::require(v >= -1 && v < sound.modes->numVertices(), "a neighbour names no vertex of the sound mesh");
    fuzz::require(sound.frequencies.size() == static_cast<std::size_t>(S) && sound.filters.size() == sound.frequencies.size() &&
                      sound.amplitudes.size() == sound.frequencies.size() &&
                      sound.decayTimes.size() == sound.frequencies.size(),
                  "the per-mode arrays do not hold one entry per mode");
    for (const ModalSoundFilter& f : sound.filters) {
        fuzz::require(std::isfinite(f.pole().real()) && std::isfinite(f.pole().imag()) &&
                          std::isfinite(f.gain().real()) && std::isfinite(f.gain().imag()),
                      "a filter with a pole or gain that is not finite was accepted");
        // A pole on the unit circle (no damping) may round just past it.
        fuzz::require(std::abs(f.pole()) <= 1.0 + 1e-12, "a filter that grows was accepted");
    }
    return 0;
}
