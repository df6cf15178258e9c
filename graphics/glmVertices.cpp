/*
 * Draws a model's outlines and vertices and finds the vertex nearest to a point. The model numbers
 * vertices from 1, whereas callers of the subset and nearest-vertex functions number them from 0,
 * so those two convert.
 */
#include "graphics/glmDraw.h"

void drawEdges(const RenderModel& model) {
    // The 1-based vertex array, so that edge indices are used as they are.
    glEnableClientState(GL_VERTEX_ARRAY);
    // glDrawElements reads this array while a list is being compiled, so the list holds copies of
    // the positions and does not follow later changes to the model.
    glVertexPointer(3, GL_FLOAT, 0, model.vertices.data());
    for (const GLMgroup& group : model.groups)
        if (!group.edges.empty())
            glDrawElements(GL_LINES, static_cast<GLsizei>(group.edges.size()), GL_UNSIGNED_INT, group.edges.data());
    glDisableClientState(GL_VERTEX_ARRAY);
}

GLuint compileEdgesList(const RenderModel& model) {
    const GLuint list = glGenLists(1);
    glNewList(list, GL_COMPILE);
    drawEdges(model);
    glEndList();
    return list;
}

void drawAllVertices(const RenderModel& model) {
    glBegin(GL_POINTS);
    for (int v = 1; v <= model.numvertices; ++v) glVertex3fv(model.vertex(v));
    glEnd();
}

void drawVertexSubset(const RenderModel& model, const int* indices, int count) {
    glBegin(GL_POINTS);
    for (int i = 0; i < count; ++i)
        if (indices[i] >= 0 && indices[i] < model.numvertices) glVertex3fv(model.vertex(indices[i] + 1));
    glEnd();
}

int drawVerticesForSelection(const RenderModel& model) {
    for (int v = 1; v <= model.numvertices; ++v) {
        // GL does not accept glLoadName between glBegin and glEnd, so each point needs a block of
        // its own.
        glLoadName(static_cast<GLuint>(v));
        glBegin(GL_POINTS);
        glVertex3fv(model.vertex(v));
        glEnd();
    }
    return model.numvertices;
}

int findClosestVertex(const RenderModel& model, double x, double y, double z) {
    int closest = 0;
    double best = 0.0;
    for (int v = 1; v <= model.numvertices; ++v) {
        const float* p = model.vertex(v);
        const double dx = p[0] - x, dy = p[1] - y, dz = p[2] - z;
        const double d2 = dx * dx + dy * dy + dz * dz;
        // Squared distances order the same as distances, so no root is needed. The strict
        // comparison keeps the earlier vertex on a tie: if vertices 2 and 5 are equally near, the
        // result is 1.
        if (v == 1 || d2 < best) {
            best = d2;
            closest = v - 1;
        }
    }
    return closest;
}
