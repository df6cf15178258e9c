/*
 * Compiles the model into display lists for pass 2: one list of triangles per group, one of all
 * points and one of all edges. Every corner carries the texture coordinates that locate its data.
 * The lists record these values, so the coordinate arrays must be filled before buildDisplayLists
 * runs.
 */
#include "graphics/gpuRenderer.h"

#include "graphics/glErrors.h"
#include "graphics/glmDraw.h"

#include <cstdio>
#include <cstdlib>

// One corner as pass 2 reads it: normal and where its change is (unit 2),
// material texture coordinate (unit 1), vertex-texture coordinate (unit 0),
// rest position. normalSlot is 1-based, 0 for none.
void glmGPURender_uUq_pbuffer::drawCorner(int vertex, int normalSlot, const float* texCoord) const {
    if (normalSlot > 0) {
        // The normals array has a placeholder at entry 0 but normalTexCoords_ has none: slot 1
        // reads normal floats 3 to 5 and coordinate floats 0 and 1.
        glNormal3fv(&model_.normals[3 * static_cast<std::size_t>(normalSlot)]);
        glMultiTexCoord2fv(GL_TEXTURE2, &normalTexCoords_[2 * static_cast<std::size_t>(normalSlot - 1)]);
    }
    if (texCoord) glMultiTexCoord2fv(GL_TEXTURE1, texCoord);
    // Vertex 5 reads floats 8 and 9. All attributes must be set before glVertex3fv, which emits
    // the corner.
    glMultiTexCoord2fv(GL_TEXTURE0, &vertexTexCoords_[2 * static_cast<std::size_t>(vertex - 1)]);
    glVertex3fv(model_.vertex(vertex));
}

void glmGPURender_uUq_pbuffer::buildDisplayLists() {
    std::printf("** Making display lists...\n");
    exitOnGLError("entering glmGPURender_uUq_pbuffer");
    if (renderMode_ != 18 && renderMode_ != 22) {
        std::printf("Error: invalid rendering mode.\n");
        std::fflush(stdout);
        std::exit(1);
    }
    // The reduced mode replaces the requested one without warnings; the loops below rely on it to
    // index only arrays the model has.
    renderMode_ = reconcileDrawMode(model_, renderMode_, false);
    setColorMaterialForMode(renderMode_);
    numGroupLists_ = model_.numgroups();
    // The ids are consecutive, so group g is list groupListBase_ + g. A group without triangles
    // still gets an empty list, which keeps the numbering intact.
    groupListBase_ = glGenLists(numGroupLists_);
    char where[64];
    for (int g = 0; g < numGroupLists_; ++g) {
        exitOnGLError("before starting a new list");
        glNewList(groupListBase_ + g, GL_COMPILE);
        glBegin(GL_TRIANGLES);
        for (int index : model_.groups[g].triangles) {
            const GLMtriangle& t = model_.triangles[index];
            for (int c = 0; c < 3; ++c)
                drawCorner(t.vindices[c], (renderMode_ & GLM_SMOOTH) ? t.nindices[c] : 0,
                           (renderMode_ & GLM_TEXTURE) ? &model_.texcoords[2 * static_cast<std::size_t>(t.tindices[c])] : nullptr);
        }
        glEnd();
        glEndList();
        std::snprintf(where, sizeof where, "displayList creation, groupNo: %d\n", g);
        // Checked after glEndList because glGetError is not allowed between glBegin and glEnd.
        exitOnGLError(where);
    }

    std::printf("** Making display list for points...\n");
    pointsList_ = glGenLists(1);
    glNewList(pointsList_, GL_COMPILE);
    glBegin(GL_POINTS);
    // Slot 0 and a null coordinate leave out the normal and material texture, so points and edges
    // use whatever values are current when the list is called.
    for (int v = 1; v <= N_; ++v) drawCorner(v, 0, nullptr);
    glEnd();
    glEndList();

    std::printf("** Making display list for edges...\n");
    edgesList_ = glGenLists(1);
    glNewList(edgesList_, GL_COMPILE);
    glBegin(GL_LINES);
    // Edges of all groups share one list, so they cannot be drawn group by group.
    for (const GLMgroup& group : model_.groups)
        for (int end : group.edges) drawCorner(end, 0, nullptr);
    glEnd();
    glEndList();
}
