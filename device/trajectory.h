#pragma once
// A recorded device trajectory: one column per servo tick, either a 4x4
// column-major transform (16 rows, mm) or a 30-float recording frame whose
// first 16 floats are that transform. Immutable once loaded.

#include <vector>

class Trajectory {
public:
    // Reads the float matrix file. Returns 0, or 1 after printing why (an
    // unreadable file, no frames, rows other than 16 or 30, or a frame
    // whose rotation part is not a rotation within 1e-3).
    int load(const char* path);

    int numFrames() const { return numFrames_; }
    // The transform of frame k (0 <= k < numFrames()).
    const float* transform(int k) const { return data_.data() + static_cast<long>(k) * frameFloats_; }

private:
    std::vector<float> data_;
    int frameFloats_ = 16;
    int numFrames_ = 0;
};
