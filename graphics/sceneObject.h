#pragma once
// One mesh of the scene as the window shows it: a RenderModel with display
// lists, shadows, vertex drawing for picking, and optionally the rest
// positions that deformations are added to. A GL context must be current for
// every drawing operation.

#include "graphics/renderModel.h"

#include <memory>
#include <string>
#include <vector>

class SceneObject {
public:
    SceneObject() = default;
    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;
    ~SceneObject();

    // Reads the model (scrambled ".enc" models are refused: status 1).
    void load(const std::string& path);
    // load, then keep the model's vertices as rest positions.
    void loadWithRestPositions(const std::string& path);

    int GetNumVertices() const { return numVertices; }
    unsigned GetRenderMode() const { return renderMode; }
    RenderModel& GetModel() { return *model; }
    const RenderModel& GetModel() const { return *model; }

    // Compiles the triangles and the edges into display lists; for objects
    // that do not deform, since a list freezes the vertex positions.
    void BuildDisplayList();

    void Render();
    // Draws the object flattened onto `plane` (a, b, c, d) from `light`
    // (x, y, z, w; w = 0 for a directional light).
    void RenderShadow(const double plane[4], const double light[4]);
    void RenderAllVertices();
    // indices are 0-based.
    void RenderVertices(int count, const int* indices);
    // Names vertices 1..N for GL selection; returns N.
    int RenderVertices_Selection();
    void RenderEdges();
    void RenderVertex(int v);  // 0-based
    int PickClosestVertex(double x, double y, double z) const;

    void EnableTextures();
    void SetUpTextures(int lightingMode);

    // 3 * N values each; the object must have rest positions.
    void GetRestPositions(float* out) const;
    // The box around the rest positions (an empty object gives zeros).
    void GetRestBounds(double min[3], double max[3]) const;
    void ShowRestShape();
    void SetDisplacement(const double* u);
    void SetDisplacement(const float* u);

protected:
    int numVertices = 0;
    unsigned renderMode = 0;
    std::unique_ptr<RenderModel> model;
    GLuint displayList = 0;
    bool displayListBuilt = false;
    GLuint edgesList = 0;
    bool edgesListBuilt = false;
    std::vector<double> restPositions;  // 0-based vertex order
};
