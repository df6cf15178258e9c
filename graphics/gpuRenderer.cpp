/*
 * Draws a mesh deformed by U q without moving its vertices on the CPU. The constructor places each
 * vertex and normal slot in a float target, uploads the modes and prepares display lists. For each
 * new shape, AssignQ stores the reduced coordinates and ComputeDisplacements must then run to
 * refresh the targets, because the drawing methods only fetch from them. Render lights the
 * triangles per material, while points, edges and flat triangles share drawDisplaced. Lights are
 * kept as members and sent to the shared pass-2 programs at every draw.
 */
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
#include "graphics/surfaceNormals.h"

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

// A name the program does not use gives location -1, which the glUniform calls ignore, so
// setPass2Uniforms can serve the unlit programs too.
GLint uniform(GLuint program, const char* name) { return glGetUniformLocation(program, name); }

// Texture unit of the normal changes in pass 2 (0 holds the displacements,
// 1 the material texture).
constexpr int kNormalUnit = 2;

// Where each of `count` items sits in its S x S target.
std::vector<float> targetCoordinates(int count) {
    // Coordinates are stored in pairs and point at texel centres, the same texels pass 1 fills.
    // With 100 items S is 16, so item 20 lies in column 4 of row 1, at (4.5 / 16, 1.5 / 16) =
    // (0.28125, 0.09375).
    const int S = vertexTextureSize(count);
    std::vector<float> coordinates(2 * static_cast<std::size_t>(count));
    for (int k = 0; k < count; ++k) vertexTextureCoordinate(k, S, coordinates[2 * k], coordinates[2 * k + 1]);
    return coordinates;
}
}  // namespace

glmGPURender_uUq_pbuffer::glmGPURender_uUq_pbuffer(const RenderModel& model, int numVertices, int r, const double* U,
                                                   unsigned renderMode)
    : model_(model), N_(numVertices), r_(r), renderMode_(renderMode), q_(static_cast<std::size_t>(r), 0.0f) {
    std::printf("Initializing glmGPURender_uUq_pbuffer...\n");
    std::printf("r is %d, num vertices is %d\n", r, numVertices);
    gpuPass2Programs();
    if (epoxy_gl_version() < 13) throw 10;  // multitexture entry points

    vertexTexCoords_ = targetCoordinates(N_);
    if (renderMode_ & GLM_SMOOTH) normalTexCoords_ = targetCoordinates(model_.numnormals);
    const int S = vertexTextureSize(N_);
    std::printf("Vertex texture coordinates initialized. Size of vertex texture is %d x %d .\n", S, S);
    // Texturing is on while the textures are made, and afterwards only if it
    // was before: left on, it would texture whatever the window draws next
    // with the last texture bound.
    const bool texturing = glIsEnabled(GL_TEXTURE_2D);
    glEnable(GL_TEXTURE_2D);
    // Picks up an error left pending by now and only warns about it; reading it also clears it, so
    // the check before the display lists does not stop on it.
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR) std::printf("Warning at (1): %s \n", reinterpret_cast<const char*>(gluErrorString(error)));
    try {
        createTargets(U);
    } catch (int) {
        // The destructor does not run for an object whose constructor throws. The two targets
        // would still release themselves as members, but the pass-1 program is a bare GL name and
        // would be left behind, for instance when the normal modes turn out too large after it was
        // linked.
        releaseGLObjects();
        if (!texturing) glDisable(GL_TEXTURE_2D);
        throw;
    }
    if (!texturing) glDisable(GL_TEXTURE_2D);
    std::printf("Modal vectors U-texture initialized. Size is %d x %d .\n", uTextureSide(), uTextureSide());
    exitOnGLError("before making display lists");
    buildDisplayLists();
    vertexTexCoords_ = {};
    normalTexCoords_ = {};
    std::printf("glmGPURender_uUq_pbuffer initialization complete.\n");
}

glmGPURender_uUq_pbuffer::~glmGPURender_uUq_pbuffer() { releaseGLObjects(); }

void glmGPURender_uUq_pbuffer::releaseGLObjects() {
    displacements_.release();
    normalChanges_.release();
    if (!hasCurrentGLContext()) return;
    glDeleteProgram(uUqProgram_);
    if (numGroupLists_ > 0) glDeleteLists(groupListBase_, numGroupLists_);
    if (pointsList_) glDeleteLists(pointsList_, 1);
    if (edgesList_) glDeleteLists(edgesList_, 1);
    uUqProgram_ = 0;
    numGroupLists_ = 0;
    pointsList_ = edgesList_ = 0;
}

// The float targets and their mode textures: U in half floats as laid out
// for the vertices, N in full floats (its entries scale with U over the
// edge lengths, so half floats would lose small meshes' normals).
void glmGPURender_uUq_pbuffer::createTargets(const double* U) {
    // The constructor fills these coordinates only in smooth mode, so they must be set before this
    // call; otherwise normalChanges_ keeps target 0.
    const bool normals = !normalTexCoords_.empty();
    displacements_.createTarget(N_);
    if (normals) normalChanges_.createTarget(model_.numnormals);
    displacements_.uploadModes(U, r_, GL_RGBA16F);
    // R has to be a compile-time constant because it sizes the shader's q array and bounds its
    // loop. With r_ = 12 the line is "#define R 12".
    const std::string defines = "#define R " + std::to_string(r_) + "\n";
    uUqProgram_ = buildShaderProgram(kPass1VertexSource, kUUqFragmentSource, defines.c_str());
    if (uUqProgram_ == 0) fail(4, "Error loading Fragment_uUqProgram program.\n");
    // The temporary array of normal modes lives until uploadModes returns, and uploadModes
    // converts it into a staging copy of its own.
    if (normals) normalChanges_.uploadModes(normalModes(model_, U, r_).data(), r_, GL_RGBA32F);
}

void glmGPURender_uUq_pbuffer::AssignQ(const double* q) {
    // Reads r_ entries of q. Nothing on the card changes until ComputeDisplacements sends q_.
    for (int i = 0; i < r_; ++i) q_[i] = static_cast<float>(q[i]);
}

void glmGPURender_uUq_pbuffer::ComputeDisplacements() {
    displacements_.compute(uUqProgram_, q_.data());
    // Asks the target, not normalTexCoords_, whether there are normals, as the constructor empties
    // those coordinates when it ends. One program serves both sums because compute sets the sizes
    // and the mode texture anew each time.
    if (normalChanges_.target() != 0) normalChanges_.compute(uUqProgram_, q_.data());
}

// The program must already be in use, since glUniform writes to the current one. Other renderers
// share these programs and may have left their own lights in them, so the values are sent before
// every draw. Index 0 goes to LightPos1 and Light1Intensity.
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
    glUniform1i(uniform(program, "normalTexture"), kNormalUnit);
}

void glmGPURender_uUq_pbuffer::bindTargets() const {
    // Unit 0 comes last so that it is the active unit on return.
    glActiveTexture(GL_TEXTURE0 + kNormalUnit);
    glBindTexture(GL_TEXTURE_2D, normalChanges_.target());
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, displacements_.target());
}

void glmGPURender_uUq_pbuffer::unbindTargets() const {
    glActiveTexture(GL_TEXTURE0 + kNormalUnit);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, 0);
}

void glmGPURender_uUq_pbuffer::Render() {
    const GPUPass2Programs& programs = gpuPass2Programs();
    const bool textured = (renderMode_ & GLM_TEXTURE) != 0;
    const GLuint program = textured ? programs.texturedTriangles : programs.triangles;
    glActiveTexture(GL_TEXTURE0);
    glDisable(GL_TEXTURE_2D);
    glUseProgram(program);
    setPass2Uniforms(program);
    bindTargets();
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
        // List g holds group g, so the material uniforms set above have to be in place before the
        // call.
        glCallList(groupListBase_ + g);
        if (withTexture) {
            glDisable(GL_TEXTURE_2D);
            glActiveTexture(GL_TEXTURE0);
        }
    }
    unbindTargets();
    glUseProgram(0);
}

void glmGPURender_uUq_pbuffer::drawDisplaced(GLuint program, GLuint firstList, int numLists) {
    glActiveTexture(GL_TEXTURE0);
    glDisable(GL_TEXTURE_2D);
    glUseProgram(program);
    setPass2Uniforms(program);
    bindTargets();
    for (int i = 0; i < numLists; ++i) glCallList(firstList + i);
    unbindTargets();
    glUseProgram(0);
}

void glmGPURender_uUq_pbuffer::RenderAllVertices() { drawDisplaced(gpuPass2Programs().points, pointsList_, 1); }

void glmGPURender_uUq_pbuffer::RenderEdges() { drawDisplaced(gpuPass2Programs().edges, edgesList_, 1); }

void glmGPURender_uUq_pbuffer::RenderFlat() {
    // Reuses the triangle lists with the points program, which displaces positions and passes the
    // current colour on, leaving normals and lights aside.
    drawDisplaced(gpuPass2Programs().points, groupListBase_, numGroupLists_);
}

void glmGPURender_uUq_pbuffer::UseLighting(const Lighting& lighting) {
    ambientIntensity_ = 0.0f;
    int count = 0;
    // Packs the enabled lights into the four slots in order and drops those beyond the fourth. If
    // only lights 1 and 4 are enabled, they land in slots 0 and 1, and slots 2 and 3 get intensity
    // 0. The ambient term was reset above, so SetAmbientIntensity has to come after this method to
    // take effect.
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
    // The fourth component is stored but not sent: setPass2Uniforms passes 1 in its place.
    for (int c = 0; c < 4; ++c) lightPositions_[i][c] = position[c];
}

void glmGPURender_uUq_pbuffer::SetLightIntensity(int i, float intensity) { lightIntensities_[i] = intensity; }

void glmGPURender_uUq_pbuffer::SetAmbientIntensity(float intensity) { ambientIntensity_ = intensity; }
