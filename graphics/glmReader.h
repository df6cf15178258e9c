#pragma once
// Reading a RenderModel from an OBJ file and its MTL material library.
// Failures print their message and end the process with status 1.

#include "graphics/renderModel.h"

#include <memory>
#include <string>
#include <unordered_map>

// Reads the whole model. Refuses (status 1) what cannot be drawn safely: face
// indices outside the vertex, normal or texture-coordinate arrays, faces of
// fewer than three corners, short or non-finite numbers.
std::unique_ptr<RenderModel> glmReadOBJ(const std::string& path);

// Reads the material library `name` (beside the OBJ file) into the model,
// replacing its materials.
void glmReadMTL(RenderModel& model, const std::string& name);

// The index of the material named `name` (the first of that name); 0 (with a
// warning) when none is.
int glmFindMaterial(const RenderModel& model, const std::string& name);

// The same lookups in constant time, for a model whose materials stay as
// they are while it lives.
class MaterialIndex {
public:
    explicit MaterialIndex(const RenderModel& model);
    int find(const std::string& name) const;

private:
    std::unordered_map<std::string, int> byName_;
};
