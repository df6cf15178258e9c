#pragma once
// One modal sum evaluated on the graphics card: a texture holding r texels
// of modes per item (SIZE x SIZE, the U texture's layout) and an S x S
// 32-bit float target that pass 1 fills with sum_j q_j mode_j of item k at
// texel k, for pass 2 to fetch. The GPU renderer keeps one for the
// displacements u = U q and one for the normal changes N q.

#include "graphics/glHeaders.h"

class GPUModalTarget {
public:
    GPUModalTarget() = default;
    GPUModalTarget(const GPUModalTarget&) = delete;
    GPUModalTarget& operator=(const GPUModalTarget&) = delete;
    ~GPUModalTarget() { release(); }

    // Creates the target for `count` items (throws 2 when no float target of
    // that size can be made).
    void createTarget(int count);
    // Uploads the modes (3 count x r doubles, column-major) in the given
    // internal format (throws 2 when the texture would be too large, 3 when
    // the target cannot be bound).
    void uploadModes(const double* modes, int r, GLint internalFormat);
    // Renders the sum for q (r floats) with the pass-1 program.
    void compute(GLuint program, const float* q) const;
    void release();

    GLuint target() const { return target_; }
    int side() const { return S_; }
    int modesSide() const { return SIZE_; }

private:
    int count_ = 0, r_ = 0;
    int S_ = 0, SIZE_ = 0, SIZEdivR_ = 0;
    float texUDelta_ = 0.0f;
    GLuint modes_ = 0, target_ = 0, framebuffer_ = 0;
};

// Binds a framebuffer and restores the one bound before when it goes.
class FramebufferBinding {
public:
    explicit FramebufferBinding(GLuint framebuffer);
    ~FramebufferBinding();
    FramebufferBinding(const FramebufferBinding&) = delete;
    FramebufferBinding& operator=(const FramebufferBinding&) = delete;

private:
    GLint draw_ = 0, read_ = 0;
};
