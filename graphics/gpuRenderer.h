#pragma once
// Draws a reduced deformable mesh whose deformation u = U q is evaluated on
// the graphics card. U lives in a half-float texture (r texels per vertex);
// pass 1 renders one pixel per vertex, u of that vertex, into a 32-bit float
// framebuffer texture, and likewise one pixel per normal slot, the normal's
// change N q (surfaceNormals.h); pass 2 draws the undeformed mesh from
// display lists with a vertex program that fetches each vertex's
// displacement and normal change from those textures and lights the
// displaced vertex itself.
//
// Construction needs a current GL context and throws an int code on failure:
// 1 (no vertex texture fetch, framebuffer objects or GLSL, or a pass-2
// program that does not compile), 10 (no multitexture entry points), 2 (no
// float render target), 3 (the render target cannot be bound), 4 (the pass-1
// program does not compile). The owner then falls back to the CPU renderer.

#include "graphics/gpuModalTarget.h"
#include "graphics/renderModel.h"

#include <vector>

class Lighting;

class glmGPURender_uUq_pbuffer {
public:
    // U: the modal matrix's 3N x r doubles, column-major, read here only;
    // N is the model's vertex count.
    // renderMode must be 18 or 22 (else the process ends with status 1).
    glmGPURender_uUq_pbuffer(const RenderModel& model, int numVertices, int r, const double* U, unsigned renderMode);
    ~glmGPURender_uUq_pbuffer();
    glmGPURender_uUq_pbuffer(const glmGPURender_uUq_pbuffer&) = delete;
    glmGPURender_uUq_pbuffer& operator=(const glmGPURender_uUq_pbuffer&) = delete;

    void AssignQ(const double* q);
    void ComputeDisplacements();  // pass 1
    void Render();                // pass 2, triangles
    void RenderAllVertices();     // pass 2, points in the current colour
    void RenderEdges();           // pass 2, edges in the current colour
    // Pass 2, triangles in the current colour, unlit: for shadows drawn
    // through a projection on the modelview matrix.
    void RenderFlat();
    void UseLighting(const Lighting& lighting);

    void SetLightPosition(int i, const float position[4]);  // i = 0..3
    void SetLightIntensity(int i, float intensity);
    void SetAmbientIntensity(float intensity);

    int vertexTextureSide() const { return displacements_.side(); }
    int uTextureSide() const { return displacements_.modesSide(); }

private:
    void releaseGLObjects();
    void createTargets(const double* U);
    void buildDisplayLists();
    void drawCorner(int vertex, int normalSlot, const float* texCoord) const;
    void setPass2Uniforms(GLuint program) const;
    void bindTargets() const;
    void unbindTargets() const;
    void drawDisplaced(GLuint program, GLuint firstList, int numLists);

    const RenderModel& model_;
    int N_, r_;
    unsigned renderMode_;
    std::vector<float> q_;
    GPUModalTarget displacements_;  // u = U q, one texel per vertex
    GPUModalTarget normalChanges_;  // N q, one texel per normal slot
    // Where pass 2 finds each vertex and each normal slot; only while the
    // display lists are made.
    std::vector<float> vertexTexCoords_, normalTexCoords_;
    GLuint uUqProgram_ = 0;
    GLuint groupListBase_ = 0, pointsList_ = 0, edgesList_ = 0;
    int numGroupLists_ = 0;

    float lightPositions_[4][4] = {};
    float lightIntensities_[4] = {1.0f, 0.0f, 0.0f, 0.0f};
    float ambientIntensity_ = 0.0f;
};
