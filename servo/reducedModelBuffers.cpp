/*
 * Sizes the reduced-state vectors for a given mode count.
 */
#include "servo/reducedModelBuffers.h"

#include "reduced/paddedModalMatrix.h"

void ReducedModelBuffers::allocate(int modes) {
    r = modes;
    paddedLength = PaddedModalMatrix::paddedLength(modes);
    // These hold exactly r doubles; only the float arrays are padded.
    q.assign(r, 0.0);
    externalForce.assign(r, 0.0);
    qFloat = allocateAlignedFloats(paddedLength);
    qAbs = allocateAlignedFloats(paddedLength);
    forceAccumulator = allocateAlignedFloats(paddedLength);
}
