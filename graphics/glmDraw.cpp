/*
 * Turns a RenderModel into immediate-mode GL calls. The requested mode is first reduced to what
 * the model's arrays can supply, and the drawing code then indexes those arrays with no check of
 * its own. After that the colour-material state is set once and each group with triangles is drawn
 * in its own glBegin block, with its material applied just before.
 */
#include "graphics/glmDraw.h"

#include <cstdio>

namespace {
// One reason to drop a mode bit: when the bit is still set and the predicate returns true, the
// warning is printed if wanted and the bit is cleared.
struct ModeRule {
    unsigned bit;
    bool (*unsupported)(const RenderModel&, unsigned mode);
    const char* warning;
};

// In this order: each rule sees the mode left by the ones before it.
const ModeRule kModeRules[] = {
    {GLM_FLAT, [](const RenderModel& m, unsigned) { return m.numfacetnorms == 0; },
     "glmDraw() warning: flat render mode requested with no facet normals defined.\n"},
    {GLM_SMOOTH, [](const RenderModel& m, unsigned) { return m.normals.empty(); },
     "glmDraw() warning: smooth render mode requested with no normals defined.\n"},
    {GLM_TEXTURE, [](const RenderModel& m, unsigned) { return m.texcoords.empty(); },
     "glmDraw() warning: texture render mode requested with no texture coordinates defined.\n"},
    {GLM_FLAT, [](const RenderModel&, unsigned mode) { return (mode & GLM_SMOOTH) != 0; },
     "glmDraw() warning: flat render mode requested and smooth render mode requested (using smooth).\n"},
    {GLM_COLOR, [](const RenderModel& m, unsigned) { return m.materials.empty(); },
     "glmDraw() warning: color render mode requested with no materials defined.\n"},
    {GLM_MATERIAL, [](const RenderModel& m, unsigned) { return m.materials.empty(); },
     "glmDraw() warning: material render mode requested with no materials defined.\n"},
    {GLM_COLOR, [](const RenderModel&, unsigned mode) { return (mode & GLM_MATERIAL) != 0; },
     "glmDraw() warning: color and material render mode requested using only material mode.\n"},
};

// The vertex call comes last because glVertex emits the corner with whatever normal and texture
// coordinate are current. A corner read without a normal has index 0, which selects the zero entry
// the reader keeps at the front of the array.
void drawCorner(const RenderModel& model, const GLMtriangle& t, int c, unsigned mode) {
    if (mode & GLM_SMOOTH) glNormal3fv(&model.normals[3 * static_cast<std::size_t>(t.nindices[c])]);
    if (mode & GLM_TEXTURE) glTexCoord2fv(&model.texcoords[2 * static_cast<std::size_t>(t.tindices[c])]);
    glVertex3fv(model.vertex(t.vindices[c]));
}

void drawGroup(const RenderModel& model, const GLMgroup& group, unsigned mode) {
    const GLMmaterial& material = model.materials[group.material];
    // Texturing starts off for each group, so a textured group does not leave its image on the
    // next one. Like the bind and enable below, this has to precede glBegin, inside which GL
    // refuses such calls.
    glDisable(GL_TEXTURE_2D);
    if (mode & GLM_MATERIAL) applyMaterial(material);
    // The image bytes show that the material has a texture; glmSetUpTextures fills them and
    // textureId together.
    if ((mode & GLM_TEXTURE) && (mode & GLM_MATERIAL) && !material.textureData.empty()) {
        glBindTexture(GL_TEXTURE_2D, material.textureId);
        glEnable(GL_TEXTURE_2D);
    }
    if (mode & GLM_COLOR) glColor3fv(material.diffuse);
    glBegin(GL_TRIANGLES);
    for (int index : group.triangles) {
        const GLMtriangle& t = model.triangles[index];
        // The reader makes no facet normals, so flat mode never survives
        // reconciliation and no facet normal is ever issued.
        for (int c = 0; c < 3; ++c) drawCorner(model, t, c, mode);
    }
    glEnd();
}
}  // namespace

// For example, flat and smooth requested on a model with normals but no facet normals: the first
// rule clears flat, so the later flat-with-smooth rule no longer applies and only one warning
// appears.
unsigned reconcileDrawMode(const RenderModel& model, unsigned mode, bool warn) {
    for (const ModeRule& rule : kModeRules) {
        if ((mode & rule.bit) && rule.unsupported(model, mode)) {
            if (warn) std::printf("%s", rule.warning);
            mode &= ~rule.bit;
        }
    }
    return mode;
}

// With neither bit set, GL_COLOR_MATERIAL keeps its previous state. After reconciliation at most
// one of the two bits is left.
void setColorMaterialForMode(unsigned mode) {
    if (mode & GLM_COLOR) glEnable(GL_COLOR_MATERIAL);
    else if (mode & GLM_MATERIAL) glDisable(GL_COLOR_MATERIAL);
}

void applyMaterial(const GLMmaterial& material) {
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, material.ambient);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, material.diffuse);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, material.specular);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, material.shininess);
}

void glmDraw(const RenderModel& model, unsigned mode) {
    mode = reconcileDrawMode(model, mode, true);
    setColorMaterialForMode(mode);
    for (const GLMgroup& group : model.groups)
        if (group.numTriangles() > 0) drawGroup(model, group, mode);
}

// Reconciliation runs while the list is compiled, so its warnings appear once here and not when
// the list is called. GL_COMPILE records the commands without drawing them.
GLuint compileDrawList(const RenderModel& model, unsigned mode) {
    const GLuint list = glGenLists(1);
    glNewList(list, GL_COMPILE);
    glmDraw(model, mode);
    glEndList();
    return list;
}
