/*
 * Evaluates a weighted sum of modes for many items at once by drawing into a float texture.
 * createTarget must come first, since uploadModes takes the item count and the framebuffer from
 * it; uploadModes then lays the modes out in a second texture, and compute can run again for every
 * new q. FramebufferBinding brackets the work on the framebuffer, so the caller's bindings come
 * back even when fail throws. Setup failures throw an int, whereas a framebuffer found incomplete
 * in compute ends the process.
 */
#include "graphics/gpuModalTarget.h"

#include "graphics/glContext.h"
#include "graphics/glExtensions.h"
#include "graphics/gpuTextureLayout.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {
// Messages print as they are: some have no line end.
[[noreturn]] void fail(int code, const char* message) {
    std::printf("%s", message);
    std::fflush(stdout);
    throw code;
}

// Leaves the new texture bound, which createTarget relies on to query its size. Nearest filtering
// keeps neighbouring texels, which belong to different modes or items, from blending, and needs no
// mipmaps, as only level 0 is given. Null texels reserve storage without filling it.
GLuint createTexture(GLint internalFormat, int side, const float* texels) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, side, side, 0, GL_RGBA, GL_FLOAT, texels);
    return texture;
}

bool framebufferComplete() { return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE; }

GLint uniform(GLuint program, const char* name) { return glGetUniformLocation(program, name); }

int largestTexture() {
    GLint largest = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    return largest;
}
}  // namespace

FramebufferBinding::FramebufferBinding(GLuint framebuffer) {
    // Draw and read bindings are saved apart because binding to GL_FRAMEBUFFER replaces both, and
    // the caller may have had two different ones.
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw_);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read_);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
}

FramebufferBinding::~FramebufferBinding() {
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(draw_));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(read_));
}

void GPUModalTarget::createTarget(int count) {
    count_ = count;
    S_ = vertexTextureSize(count);
    if ((epoxy_gl_version() < 30 && !isExtensionSupported("GL_ARB_texture_float")) || S_ > largestTexture())
        fail(2, "Could not find an acceptable pixel format!");
    target_ = createTexture(GL_RGBA32F, S_, nullptr);
    GLint width = 0, height = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    glGenFramebuffers(1, &framebuffer_);
    FramebufferBinding binding(framebuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target_, 0);
    if (!framebufferComplete()) fail(2, "Error: could not create the p-buffer");
    if (width != S_ || height != S_) fail(2, "The width and height of the created p-buffer don't match the requirements!");
}

void GPUModalTarget::uploadModes(const double* modes, int r, GLint internalFormat) {
    r_ = r;
    SIZE_ = uTextureSize(r, count_);
    // Items per row of the mode texture; the r texels of an item stay within one row. With r = 5
    // and 100 items SIZE_ is 32 and this is 6, so item 20 starts at row 3, column 10.
    SIZEdivR_ = r > 0 ? SIZE_ / r : SIZE_;
    texUDelta_ = 1.0f / static_cast<float>(SIZE_);
    // Checked before the staging copy is made: a texture too large for the
    // context is a reason to draw on the CPU, not to fail later.
    if (SIZE_ > largestTexture()) {
        char message[128];
        std::snprintf(message, sizeof message, "Error: the U texture (%d x %d) exceeds the largest texture size (%d).\n",
                      SIZE_, SIZE_, largestTexture());
        fail(2, message);
    }
    const std::vector<float> texels = uTextureTexels(modes, count_, r, SIZE_);
    FramebufferBinding binding(framebuffer_);
    if (!framebufferComplete()) fail(3, "Init: Could not make the p-buffer's context current!");
    modes_ = createTexture(internalFormat, SIZE_, texels.data());
}

void GPUModalTarget::compute(GLuint program, const float* q) const {
    FramebufferBinding binding(framebuffer_);
    if (!framebufferComplete()) {
        std::printf("The p-buffer was lost!");
        std::fflush(stdout);
        std::exit(-1);
    }
    glPushAttrib(GL_VIEWPORT_BIT | GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_TEXTURE_BIT);
    glViewport(0, 0, S_, S_);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glUseProgram(program);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, modes_);
    glUniform1i(uniform(program, "Utex"), 0);
    glUniform1f(uniform(program, "size"), static_cast<float>(S_));
    glUniform1f(uniform(program, "SIZE"), static_cast<float>(SIZE_));
    glUniform1f(uniform(program, "texUDelta"), texUDelta_);
    glUniform1f(uniform(program, "SIZEdivR"), static_cast<float>(SIZEdivR_));
    // With r = 0 the shader's loop does not run and q is not read, so nothing is sent.
    if (r_ > 0) glUniform1fv(uniform(program, "q"), r_, q);
    // Only the rows of the target that hold items.
    const float h = static_cast<float>((count_ - 1) / S_ + 1) / static_cast<float>(S_);
    // For 100 items S_ is 16 and h is (99 / 16 + 1) / 16 = 7 / 16, so rows 0 to 6 are drawn.
    const float corners[4][2] = {{0, 0}, {1, 0}, {1, h}, {0, h}};
    glBegin(GL_QUADS);
    for (const auto& c : corners) {
        glTexCoord2f(c[0], c[1]);
        glVertex3f(c[0], c[1], 0.0f);
    }
    glEnd();
    // The attribute stack does not cover the program, so it is reset by hand, to 0 and not to the
    // one in use before.
    glUseProgram(0);
    glPopAttrib();
}

void GPUModalTarget::release() {
    if (!hasCurrentGLContext()) return;
    glDeleteTextures(1, &modes_);
    glDeleteTextures(1, &target_);
    glDeleteFramebuffers(1, &framebuffer_);
    // GL ignores the name 0, so the destructor's call after an explicit release deletes nothing.
    modes_ = target_ = framebuffer_ = 0;
}
