/*
 * Sizes the snapshot's mode vectors once at construction and copies reduced coordinates into
 * paired double and float vectors.
 */
#include "ui/simulationSnapshot.h"

#include <cstddef>

#include "reduced/paddedModalMatrix.h"

namespace {

void setIdentity(float R[9]) {
    // Indices 0, 4 and 8 are the diagonal.
    for (int i = 0; i < 9; i++) R[i] = (i % 4 == 0) ? 1.0f : 0.0f;
}

}  // namespace

SimulationSnapshot::SimulationSnapshot(int numModes, int numDistanceFieldModes)
    : qFloat(PaddedModalMatrix::paddedLength(numModes)), q(numModes), distanceFieldQFloat(numDistanceFieldModes), distanceFieldQ(numDistanceFieldModes) {
    setIdentity(deviceRotation);
    setIdentity(objectRotation);
}

void storeQ(const double* q, std::vector<double>& doubles, std::vector<float>& floats) {
    // The length of doubles sets the count, so padding beyond it in floats is left untouched.
    for (std::size_t i = 0; i < doubles.size(); i++) {
        doubles[i] = q[i];
        floats[i] = static_cast<float>(q[i]);
    }
}
