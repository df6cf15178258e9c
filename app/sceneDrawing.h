#pragma once
// The drawing half of the scene assembly: lighting, the drawn objects (with
// the fallback from the GPU renderer to the CPU one), the extra geometry,
// the snapshots, and the rigid object's first placement: the hooks of the
// shared assembly (scene/sceneAssembly.h), which hapticsim-replay runs
// without them.

#include <memory>

#include "graphics/lighting.h"
#include "graphics/sceneObject.h"
#include "graphics/sceneObjectReduced.h"
#include "graphics/sceneObjectRigid.h"
#include "reduced/modalMatrix.h"
#include "scene/deformableFieldScene.h"
#include "ui/uiScene.h"

// What the drawing half creates; it lives until the process exits.
struct SceneDrawing {
    std::unique_ptr<Lighting> lighting;
    std::unique_ptr<SceneObjectRigid> rigidObject;
    std::unique_ptr<SceneObject> pointShellObject;
    std::unique_ptr<SceneObjectReduced> deformableObject;
    // The held object deformed by the deformable distance field's modes
    // (that mode only).
    std::unique_ptr<SceneObjectReduced> heldObject;
    std::unique_ptr<SceneObject> extraGeometry;
};

// The lighting file; an error ends the process with status 1.
void loadLighting(const SceneConfiguration& scene, SceneDrawing& drawing);

// The rigid object with its display lists.
void loadRigidObject(const SceneConfiguration& scene, SceneDrawing& drawing);

// The deformable object on the GPU when asked and possible,
// otherwise on the CPU, at rest. U must outlive the object.
void createDeformableObject(SceneConfiguration& scene, const ModalMatrix& U, SceneDrawing& drawing);

// A reduced object on the GPU when renderOnGPU and possible (otherwise
// renderOnGPU becomes 0, after the warning box), else on the CPU.
std::unique_ptr<SceneObjectReduced> createReducedObject(const char* path, const ModalMatrix& U, int& renderOnGPU);

// The held object as the deformable distance field's modes deform it, at
// rest, with the same fallback (the field's renderOnGPU follows).
void createHeldObject(const SceneConfiguration& scene, DeformableFieldScene& field, SceneDrawing& drawing);

// The extra scene geometry, when one is named.
void loadExtraGeometry(const SceneConfiguration& scene, SceneDrawing& drawing);

// Prints the warning box of a GPU renderer that could not start.
void printGPUFallbackWarning(int code);
