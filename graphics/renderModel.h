#pragma once
// The OBJ renderer's own model: what the window draws of one mesh, read from
// an OBJ file with its MTL materials and PPM textures. Separate from the mesh
// library's PolygonMesh; scene objects overwrite its vertex positions every
// frame when they deform.
//
// Arrays of vertices, normals and texture coordinates are 1-based (element 0
// holds nothing), as the face indices of the file are.

#include "graphics/glHeaders.h"

#include <string>
#include <vector>

// Draw-mode bits.
enum : unsigned {
    GLM_FLAT = 1,
    GLM_SMOOTH = 2,
    GLM_TEXTURE = 4,
    GLM_COLOR = 8,
    GLM_MATERIAL = 16,
};

struct GLMtriangle {
    int vindices[3] = {0, 0, 0};  // 1-based vertex indices
    int nindices[3] = {0, 0, 0};  // 1-based normal indices, 0 when the face gave none
    int tindices[3] = {0, 0, 0};  // 1-based texture-coordinate indices, 0 when none
    int findex = 0;               // facet normal; the reader never makes one
};

struct GLMmaterial {
    std::string name = "default";
    float diffuse[4] = {0.6f, 0.6f, 0.6f, 1.0f};
    float ambient[4] = {0.2f, 0.2f, 0.2f, 1.0f};
    float specular[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float shininess = 65.0f;  // OpenGL scale, 0 to 128
    std::string textureName;  // empty: no texture
    GLuint textureId = 0;
    std::vector<unsigned char> textureData;  // RGB, empty until loaded
};

struct GLMgroup {
    std::string name;
    std::vector<int> triangles;  // 0-based indices into the model's triangles
    std::vector<int> edges;      // pairs of 1-based vertex indices: each polygon's outline
    int material = 0;
    int numTriangles() const { return static_cast<int>(triangles.size()); }
    int numEdges() const { return static_cast<int>(edges.size() / 2); }
};

struct RenderModel {
    std::string pathname;
    std::string directory;  // "." when the path names no folder
    std::string mtllibname;

    int numvertices = 0;
    std::vector<float> vertices;  // 3 * (numvertices + 1)
    int numnormals = 0;
    std::vector<float> normals;  // 3 * (numnormals + 1), empty without normals
    int numtexcoords = 0;
    std::vector<float> texcoords;  // 2 * (numtexcoords + 1), empty without
    int numfacetnorms = 0;         // the reader never makes facet normals

    std::vector<GLMtriangle> triangles;
    std::vector<GLMmaterial> materials;  // at least one
    // The most recently created group first.
    std::vector<GLMgroup> groups;

    int numtriangles() const { return static_cast<int>(triangles.size()); }
    int numgroups() const { return static_cast<int>(groups.size()); }
    const float* vertex(int oneBased) const { return &vertices[3 * static_cast<std::size_t>(oneBased)]; }
    float* vertex(int oneBased) { return &vertices[3 * static_cast<std::size_t>(oneBased)]; }
};
