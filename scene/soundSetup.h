#pragma once
// The modal sound of the deformable object: a bank of oscillator filters
// tuned from the sound configuration, which the control panel re-tunes and
// silences. The system produces no audio output.

#include <memory>
#include <vector>

#include "reduced/modalSoundFilter.h"
#include "reduced/paddedModalMatrix.h"

struct SoundScene {
    std::unique_ptr<PaddedModalMatrix> modes;  // the sound mesh's, S modes
    std::vector<int> nearestNeighbors;         // per point-shell point; -1 where the file gave none
    std::vector<double> frequencies;           // Hz, rescaled to the desired lowest frequency
    std::vector<double> amplitudes;
    std::vector<double> decayTimes;            // s
    std::vector<ModalSoundFilter> filters;
    std::vector<float> forces, displacements, velocities;  // per mode, zero
    float decayTimeScaling = 1.0f;
    float amplitudeScaling = 1.0f;
};

// Reads the sound configuration at `path` and everything it names, for a
// point shell of `numPoints` points. Every error but an unreadable
// nearest-neighbour line ends the process with status 1 after its message.
void setUpSound(const char* path, int numPoints, SoundScene& sound);

// Reads the nearest-neighbour file: "Num entries: %d", then one sound-mesh
// vertex index per point-shell point, a line each. Lines that do not parse,
// or name no vertex of the sound mesh, are reported and left at -1; entries
// past the count are reported and ignored.
void readNearestNeighbors(const char* path, int numPoints, int numSoundVertices, std::vector<int>& neighbors);
