#pragma once
// Drawing a RenderModel with immediate-mode OpenGL, or compiling it into
// display lists. A GL context must be current.

#include "graphics/renderModel.h"

// The draw mode with the bits the model cannot honour cleared (flat without
// facet normals, smooth without normals, ...); with `warn` each cleared bit
// prints its warning.
unsigned reconcileDrawMode(const RenderModel& model, unsigned mode, bool warn);

// Enables GL_COLOR_MATERIAL for colour mode, disables it for material mode.
void setColorMaterialForMode(unsigned mode);

// Sets the material's ambient, diffuse, specular and shininess on both faces.
void applyMaterial(const GLMmaterial& material);

// Draws every triangle, group by group, in the (reconciled) mode.
void glmDraw(const RenderModel& model, unsigned mode);

// A new display list holding glmDraw(model, mode).
GLuint compileDrawList(const RenderModel& model, unsigned mode);

// Every group's polygon outlines as GL_LINES, and a display list of them.
void drawEdges(const RenderModel& model);
GLuint compileEdgesList(const RenderModel& model);

// GL_POINTS of vertices 1..numvertices.
void drawAllVertices(const RenderModel& model);
// GL_POINTS of the vertices indices[i] + 1 (the caller's indices are 0-based);
// indices outside the model are skipped.
void drawVertexSubset(const RenderModel& model, const int* indices, int count);
// One point per vertex, each named by its 1-based number for GL selection;
// returns numvertices.
int drawVerticesForSelection(const RenderModel& model);

// The 0-based index of the vertex nearest to (x, y, z), the first one
// winning ties; 0 for a model without vertices.
int findClosestVertex(const RenderModel& model, double x, double y, double z);
