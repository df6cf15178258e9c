// The shared state's side of the modal sound: attaching its data.

#include "reduced/paddedModalMatrix.h"
#include "servo/hapticState.h"

void HapticState::attachSound(const PaddedModalMatrix* soundModes, const int* nearestNeighbours) {
    sound.modes = soundModes;
    sound.nearestNeighbours = nearestNeighbours;
    sound.modalForces.assign(static_cast<std::size_t>(soundModes->numModes()), 0.0f);
    sound.modalWork.assign(static_cast<std::size_t>(soundModes->numModes()), 0.0f);
}
