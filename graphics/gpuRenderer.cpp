#include "graphics/gpuRenderer.h"

#include "graphics/glContext.h"
#include "graphics/glExtensions.h"
#include "graphics/glErrors.h"
#include "graphics/glmDraw.h"
#include "graphics/gpuPass2Programs.h"
#include "graphics/gpuShaderProgram.h"
#include "graphics/gpuShaderSources.h"
#include "graphics/gpuTextureLayout.h"
#include "graphics/lighting.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {
// Messages print as they are: some have no line end.
[[noreturn]] void fail(int code, const char* message) {
    std::printf("%s", message);
    std::fflush(stdout);
    throw code;
}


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

// Binds a framebuffer and restores the one bound before when it goes.
class FramebufferBinding {
public:
    explicit FramebufferBinding(GLuint framebuffer) {
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw_);
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read_);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    }
    ~FramebufferBinding() {
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(draw_));
        glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(read_));
    }
    FramebufferBinding(const FramebufferBinding&) = delete;
    FramebufferBinding& operator=(const FramebufferBinding&) = delete;

private:
    GLint draw_ = 0, read_ = 0;
};

bool framebufferComplete() { return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE; }

GLint uniform(GLuint program, const char* name) { return glGetUniformLocation(program, name); }
}  // namespace

glmGPURender_uUq_pbuffer::glmGPURender_uUq_pbuffer(const RenderModel& model, int numVertices, int r, const double* U,
                                                   unsigned renderMode)
    : model_(model), N_(numVertices), r_(r), renderMode_(renderMode), q_(static_cast<std::size_t>(r), 0.0f) {
    std::printf("Initializing glmGPURender_uUq_pbuffer...\n");
    std::printf("r is %d, num vertices is %d\n", r, numVertices);
    gpuPass2Programs();
    if (epoxy_gl_version() < 13) throw 10;  // multitexture entry points

    S_ = vertexTextureSize(N_);
    std::vector<float> vertexTexCoords(2 * static_cast<std::size_t>(N_));
    for (int k = 0; k < N_; ++k) vertexTextureCoordinate(k, S_, vertexTexCoords[2 * k], vertexTexCoords[2 * k + 1]);
    std::printf("Vertex texture coordinates initialized. Size of vertex texture is %d x %d .\n", S_, S_);
    // Texturing is on while the textures are made, and afterwards only if it
    // was before: left on, it would texture whatever the window draws next
    // with the last texture bound.
    const bool texturing = glIsEnabled(GL_TEXTURE_2D);
    glEnable(GL_TEXTURE_2D);
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR) std::printf("Warning at (1): %s \n", reinterpret_cast<const char*>(gluErrorString(error)));
    try {
        createRenderTarget();
        createUTexture(U);
    } catch (int) {
        releaseGLObjects();
        if (!texturing) glDisable(GL_TEXTURE_2D);
        throw;
    }
    if (!texturing) glDisable(GL_TEXTURE_2D);
    std::printf("Modal vectors U-texture initialized. Size is %d x %d .\n", SIZE_, SIZE_);
    exitOnGLError("before making display lists");
    buildDisplayLists(vertexTexCoords);
    std::printf("glmGPURender_uUq_pbuffer initialization complete.\n");
}

glmGPURender_uUq_pbuffer::~glmGPURender_uUq_pbuffer() { releaseGLObjects(); }

void glmGPURender_uUq_pbuffer::releaseGLObjects() {
    if (!hasCurrentGLContext()) return;
    glDeleteTextures(1, &uTexture_);
    glDeleteTextures(1, &vertexTexture_);
    glDeleteFramebuffers(1, &framebuffer_);
    glDeleteProgram(uUqProgram_);
    if (numGroupLists_ > 0) glDeleteLists(groupListBase_, numGroupLists_);
    if (pointsList_) glDeleteLists(pointsList_, 1);
    if (edgesList_) glDeleteLists(edgesList_, 1);
    uTexture_ = vertexTexture_ = framebuffer_ = uUqProgram_ = 0;
    numGroupLists_ = 0;
    pointsList_ = edgesList_ = 0;
}

// The S x S float target that pass 1 renders into and pass 2 samples.
void glmGPURender_uUq_pbuffer::createRenderTarget() {
    if (epoxy_gl_version() < 30 && !isExtensionSupported("GL_ARB_texture_float"))
        fail(2, "Could not find an acceptable pixel format!");
    vertexTexture_ = createTexture(GL_RGBA32F, S_, nullptr);
    GLint width = 0, height = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    glGenFramebuffers(1, &framebuffer_);
    FramebufferBinding binding(framebuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, vertexTexture_, 0);
    if (!framebufferComplete()) fail(2, "Error: could not create the p-buffer");
    if (width != S_ || height != S_) fail(2, "The width and height of the created p-buffer don't match the requirements!");
}

void glmGPURender_uUq_pbuffer::createUTexture(const double* U) {
    SIZE_ = uTextureSize(r_, N_);
    SIZEdivR_ = r_ > 0 ? SIZE_ / r_ : SIZE_;
    texUDelta_ = 1.0f / static_cast<float>(SIZE_);
    const std::vector<float> texels = uTextureTexels(U, N_, r_, SIZE_);
    FramebufferBinding binding(framebuffer_);
    if (!framebufferComplete()) fail(3, "Init: Could not make the p-buffer's context current!");
    const std::string defines = "#define R " + std::to_string(r_) + "\n";
    uUqProgram_ = buildShaderProgram(kPass1VertexSource, kUUqFragmentSource, defines.c_str());
    if (uUqProgram_ == 0) fail(4, "Error loading Fragment_uUqProgram program.\n");
    uTexture_ = createTexture(GL_RGBA16F, SIZE_, texels.data());
}

void glmGPURender_uUq_pbuffer::AssignQ(const double* q) {
    for (int i = 0; i < r_; ++i) q_[i] = static_cast<float>(q[i]);
}

void glmGPURender_uUq_pbuffer::ComputeDisplacements() {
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
    glUseProgram(uUqProgram_);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, uTexture_);
    glUniform1i(uniform(uUqProgram_, "Utex"), 0);
    glUniform1f(uniform(uUqProgram_, "size"), static_cast<float>(S_));
    glUniform1f(uniform(uUqProgram_, "SIZE"), static_cast<float>(SIZE_));
    glUniform1f(uniform(uUqProgram_, "texUDelta"), texUDelta_);
    glUniform1f(uniform(uUqProgram_, "SIZEdivR"), static_cast<float>(SIZEdivR_));
    if (r_ > 0) glUniform1fv(uniform(uUqProgram_, "q"), r_, q_.data());
    // Only the rows of the vertex texture that hold vertices.
    const float h = static_cast<float>((N_ - 1) / S_ + 1) / static_cast<float>(S_);
    const float corners[4][2] = {{0, 0}, {1, 0}, {1, h}, {0, h}};
    glBegin(GL_QUADS);
    for (const auto& c : corners) {
        glTexCoord2f(c[0], c[1]);
        glVertex3f(c[0], c[1], 0.0f);
    }
    glEnd();
    glUseProgram(0);
    glPopAttrib();
}

void glmGPURender_uUq_pbuffer::setPass2Uniforms(GLuint program) const {
    char name[32];
    for (int i = 0; i < 4; ++i) {
        std::snprintf(name, sizeof name, "LightPos%d", i + 1);
        glUniform4f(uniform(program, name), lightPositions_[i][0], lightPositions_[i][1], lightPositions_[i][2], 1.0f);
        std::snprintf(name, sizeof name, "Light%dIntensity", i + 1);
        glUniform1f(uniform(program, name), lightIntensities_[i]);
    }
    glUniform1f(uniform(program, "AmbientIntensity"), ambientIntensity_);
    glUniform1i(uniform(program, "vertexTexture"), 0);
}

void glmGPURender_uUq_pbuffer::Render() {
    const GPUPass2Programs& programs = gpuPass2Programs();
    const bool textured = (renderMode_ & GLM_TEXTURE) != 0;
    const GLuint program = textured ? programs.texturedTriangles : programs.triangles;
    glActiveTexture(GL_TEXTURE0);
    glDisable(GL_TEXTURE_2D);
    glUseProgram(program);
    setPass2Uniforms(program);
    glBindTexture(GL_TEXTURE_2D, vertexTexture_);
    for (int g = 0; g < model_.numgroups(); ++g) {
        const GLMmaterial& material = model_.materials[model_.groups[g].material];
        applyMaterial(material);
        glUniform4fv(uniform(program, "Ka"), 1, material.ambient);
        glUniform4fv(uniform(program, "Kd"), 1, material.diffuse);
        glUniform4fv(uniform(program, "Ks"), 1, material.specular);
        glUniform1f(uniform(program, "shininess"), material.shininess);
        const bool withTexture = textured && !material.textureData.empty();
        if (withTexture) {
            glActiveTexture(GL_TEXTURE1);
            glBindTexture(GL_TEXTURE_2D, material.textureId);
            glEnable(GL_TEXTURE_2D);
            glUniform1i(uniform(program, "texPass2"), 1);
        }
        glCallList(groupListBase_ + g);
        if (withTexture) {
            glDisable(GL_TEXTURE_2D);
            glActiveTexture(GL_TEXTURE0);
        }
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    glUseProgram(0);
}

void glmGPURender_uUq_pbuffer::drawDisplaced(GLuint program, GLuint list) {
    glActiveTexture(GL_TEXTURE0);
    glDisable(GL_TEXTURE_2D);
    glUseProgram(program);
    setPass2Uniforms(program);
    glBindTexture(GL_TEXTURE_2D, vertexTexture_);
    glCallList(list);
    glBindTexture(GL_TEXTURE_2D, 0);
    glUseProgram(0);
}

void glmGPURender_uUq_pbuffer::RenderAllVertices() { drawDisplaced(gpuPass2Programs().points, pointsList_); }

void glmGPURender_uUq_pbuffer::RenderEdges() { drawDisplaced(gpuPass2Programs().edges, edgesList_); }

void glmGPURender_uUq_pbuffer::UseLighting(const Lighting& lighting) {
    ambientIntensity_ = 0.0f;
    int count = 0;
    for (int i = 0; i < Lighting::kNumLights && count < 4; ++i) {
        if (!lighting.lightEnabled[i]) continue;
        SetLightPosition(count, lighting.position[i]);
        SetLightIntensity(count, lighting.lightIntensity[i]);
        ++count;
    }
    const float none[4] = {0, 0, 0, 0};
    for (; count < 4; ++count) {
        SetLightPosition(count, none);
        SetLightIntensity(count, 0.0f);
    }
}

void glmGPURender_uUq_pbuffer::SetLightPosition(int i, const float position[4]) {
    for (int c = 0; c < 4; ++c) lightPositions_[i][c] = position[c];
}

void glmGPURender_uUq_pbuffer::SetLightIntensity(int i, float intensity) { lightIntensities_[i] = intensity; }

void glmGPURender_uUq_pbuffer::SetAmbientIntensity(float intensity) { ambientIntensity_ = intensity; }
