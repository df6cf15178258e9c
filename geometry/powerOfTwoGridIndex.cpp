/*
 * Derives once the strides, masks and thresholds that each lookup reuses.
 */
#include "geometry/powerOfTwoGridIndex.h"

PowerOfTwoGridIndex::PowerOfTwoGridIndex(int resolution, float side) {
    const int l = log2ResolutionOrExit(resolution);
    log2Resolution_ = static_cast<std::uint8_t>(l);
    resolution_ = resolution;
    strideY_ = resolution + 1;
    strideZ_ = strideY_ * strideY_;
    mantissaShift_ = 23 - l;
    // Selects the top l mantissa bits: resolution 256 gives l = 8, shift 15 and mask 255 << 15.
    mantissaMask_ = static_cast<std::uint32_t>(resolution - 1) << mantissaShift_;
    cellsPerUnit_ = static_cast<float>(resolution) / side;
    cellSize_ = 1.0f / cellsPerUnit_;
    values_ = nullptr;
    farThreshold_ = 6 * cellSize_;
    cellDiagonal_ = 1.7320509f * cellSize_;
}
