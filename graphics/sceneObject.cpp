/*
 * Holds one renderable model and draws it, either from compiled display lists or directly from its
 * arrays. A load must come first, since it creates the model the other methods use.
 * loadWithRestPositions also keeps a copy of the undeformed positions, and SetDisplacement writes
 * rest plus displacement into the model's vertices. A display list replays what was compiled into
 * it, so after a change of shape or render mode BuildDisplayList must run again before Render
 * shows it.
 */
#include "graphics/sceneObject.h"

#include "graphics/glContext.h"
#include "graphics/glmDraw.h"
#include "graphics/glmReader.h"
#include "graphics/glmTextures.h"
#include "graphics/shadowMatrix.h"
#include "graphics/surfaceNormals.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {
// The length test asks for at least one character before the extension, and the match is
// case-sensitive.
bool isScrambledModel(const std::string& path) {
    return path.size() >= 5 && path.compare(path.size() - 4, 4, ".enc") == 0;
}

void printGLError(const char* where) {
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR)
        std::printf("OpenGL Error (%s of BuildDisplayList): %s\n", where,
                    reinterpret_cast<const char*>(gluErrorString(error)));
}
}  // namespace

SceneObject::~SceneObject() {
    // Objects usually live until the process ends, after their context.
    if (!hasCurrentGLContext()) return;
    // Deleting lists needs a current context, which is why the check above comes first.
    if (displayListBuilt) glDeleteLists(displayList, 1);
    if (edgesListBuilt) glDeleteLists(edgesList, 1);
}

// Ends the process on a scrambled model instead of returning an error. It also resets renderMode,
// so textures must be enabled after loading.
void SceneObject::load(const std::string& path) {
    std::printf("Loading the obj file %s ...\n", path.c_str());
    std::fflush(stdout);
    // The scrambling scheme of these files is not known here: refuse them
    // rather than draw their bytes as geometry.
    if (isScrambledModel(path)) {
        std::printf("Error: %s is a scrambled (.enc) model, which cannot be read.\n", path.c_str());
        std::fflush(stdout);
        std::exit(1);
    }
    model = glmReadOBJ(path);
    // Without normals smooth shading has nothing to interpolate, and every
    // draw would warn about it.
    addMissingNormals(*model);
    numVertices = model->numvertices;
    std::printf("Num vertices is: %d\n", numVertices);
    renderMode = GLM_SMOOTH | GLM_MATERIAL;
}

void SceneObject::loadWithRestPositions(const std::string& path) {
    load(path);
    // Skips the unused element 0 of the 1-based vertex array, so the 0-based vertex v starts at 3v
    // here and at 3v + 3 in the model.
    restPositions.assign(model->vertices.begin() + 3, model->vertices.end());
}

// Old lists are deleted before their names are overwritten, so repeated calls do not pile up
// lists.
void SceneObject::BuildDisplayList() {
    printGLError("start");
    if (displayListBuilt) glDeleteLists(displayList, 1);
    displayList = compileDrawList(*model, renderMode);
    displayListBuilt = true;
    if (edgesListBuilt) glDeleteLists(edgesList, 1);
    edgesList = compileEdgesList(*model);
    edgesListBuilt = true;
    printGLError("end");
}

void SceneObject::Render() {
    if (displayListBuilt) glCallList(displayList);
    else glmDraw(*model, renderMode);
}

// Draws the model through a matrix that flattens it onto the plane as seen from the light. The
// direct path leaves textures out, while a compiled list replays with the mode it was built with.
// The final pop balances the push made by pushShadowMatrix.
void SceneObject::RenderShadow(const double plane[4], const double light[4]) {
    pushShadowMatrix(plane, light);
    if (displayListBuilt) glCallList(displayList);
    else glmDraw(*model, GLM_SMOOTH | GLM_MATERIAL);
    glPopMatrix();
}

void SceneObject::RenderAllVertices() { drawAllVertices(*model); }

void SceneObject::RenderVertices(int count, const int* indices) { drawVertexSubset(*model, indices, count); }

int SceneObject::RenderVertices_Selection() { return drawVerticesForSelection(*model); }

void SceneObject::RenderEdges() {
    if (edgesListBuilt) glCallList(edgesList);
    else drawEdges(*model);
}

// Takes a 0-based index, ignores one out of range, and emits a bare vertex, so the caller must be
// between glBegin and glEnd.
void SceneObject::RenderVertex(int v) {
    if (v >= 0 && v < numVertices) glVertex3fv(model->vertex(v + 1));
}

int SceneObject::PickClosestVertex(double x, double y, double z) const { return findClosestVertex(*model, x, y, z); }

void SceneObject::EnableTextures() { renderMode |= GLM_TEXTURE; }

void SceneObject::SetUpTextures(int lightingMode) {
    glmSetUpTextures(*model, lightingMode);
    renderMode |= GLM_TEXTURE;
}

// The caller's array needs room for three floats per vertex.
void SceneObject::GetRestPositions(float* out) const {
    for (std::size_t i = 0; i < restPositions.size(); ++i) out[i] = static_cast<float>(restPositions[i]);
}

void SceneObject::GetRestBounds(double min[3], double max[3]) const {
    // Starting from the first vertex keeps the box tight even when it does not contain the origin;
    // without rest positions the box is all zeros.
    for (int c = 0; c < 3; ++c) min[c] = max[c] = restPositions.empty() ? 0.0 : restPositions[c];
    for (std::size_t i = 0; i < restPositions.size(); ++i) {
        // Coordinates are stored as x, y, z in turn, so i % 3 is the axis.
        min[i % 3] = std::min(min[i % 3], restPositions[i]);
        max[i % 3] = std::max(max[i % 3], restPositions[i]);
    }
}

void SceneObject::ShowRestShape() {
    for (std::size_t i = 0; i < restPositions.size(); ++i) model->vertices[3 + i] = static_cast<float>(restPositions[i]);
}

// u must hold three values per vertex in rest-position order. Each call starts from the rest
// shape, so displacements do not add up over frames. Only positions change; the model's normals
// stay as they were.
void SceneObject::SetDisplacement(const double* u) {
    for (std::size_t i = 0; i < restPositions.size(); ++i)
        model->vertices[3 + i] = static_cast<float>(restPositions[i] + u[i]);
}

// Single-precision variant of the same update; without rest positions the loop does nothing and u
// is not read.
void SceneObject::SetDisplacement(const float* u) {
    for (std::size_t i = 0; i < restPositions.size(); ++i)
        model->vertices[3 + i] = static_cast<float>(restPositions[i] + u[i]);
}
