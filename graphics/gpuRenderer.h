#pragma once
// Draws a reduced deformable mesh whose deformation u = U q is evaluated on
// the graphics card. U lives in a half-float texture (r texels per vertex);
// pass 1 renders one pixel per vertex, u of that vertex, into a 32-bit float
// framebuffer texture; pass 2 draws the undeformed mesh from display lists
// with a vertex program that fetches each vertex's displacement from that
// texture and lights the displaced vertex itself.
//
// Construction needs a current GL context and throws an int code on failure:
// 1 (no vertex texture fetch, framebuffer objects or GLSL, or a pass-2
// program that does not compile), 10 (no multitexture entry points), 2 (no
// float render target), 3 (the render target cannot be bound), 4 (the pass-1
// program does not compile). The owner then falls back to the CPU renderer.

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
    void UseLighting(const Lighting& lighting);

    void SetLightPosition(int i, const float position[4]);  // i = 0..3
    void SetLightIntensity(int i, float intensity);
    void SetAmbientIntensity(float intensity);

    int vertexTextureSide() const { return S_; }
    int uTextureSide() const { return SIZE_; }

private:
    void releaseGLObjects();
    void createRenderTarget();
    void createUTexture(const double* U);
    void buildDisplayLists(const std::vector<float>& vertexTexCoords);
    void drawCorner(int vertex, const float* normal, const float* texCoord,
                    const std::vector<float>& vertexTexCoords) const;
    void setPass2Uniforms(GLuint program) const;
    void drawDisplaced(GLuint program, GLuint list);

    const RenderModel& model_;
    int N_, r_;
    unsigned renderMode_;
    std::vector<float> q_;
    int S_ = 0, SIZE_ = 0, SIZEdivR_ = 0;
    float texUDelta_ = 0.0f;

    GLuint uTexture_ = 0;
    GLuint vertexTexture_ = 0;  // the render target's colour buffer
    GLuint framebuffer_ = 0;
    GLuint uUqProgram_ = 0;
    GLuint groupListBase_ = 0, pointsList_ = 0, edgesList_ = 0;
    int numGroupLists_ = 0;

    float lightPositions_[4][4] = {};
    float lightIntensities_[4] = {1.0f, 0.0f, 0.0f, 0.0f};
    float ambientIntensity_ = 0.0f;
};
