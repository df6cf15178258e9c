/*
 * Creates the drawn objects and stores them in SceneDrawing. The two kinds of failure caught here
 * are treated differently: a lighting error ends the process, while a GPU renderer that cannot
 * start is replaced by the CPU one. That fallback also clears the caller's renderOnGPU flag, so
 * later code that reads the flag sees the actual choice.
 */
#include "app/sceneDrawing.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "graphics/sceneObjectReducedCPU.h"
#include "graphics/sceneObjectReducedGPU.h"

namespace {

// kNoFile is also the default of the optional file keys, so a key left out of the configuration
// counts as not named.
bool named(const char* file) { return std::strcmp(file, kNoFile) != 0; }

}  // namespace

void loadLighting(const SceneConfiguration& scene, SceneDrawing& drawing) {
    try {
        drawing.lighting = std::make_unique<Lighting>(scene.lightingConfigFilename);
    } catch (int code) {
        std::printf("Error (%d) reading lighting information from %s .\n", code, scene.lightingConfigFilename);
        std::exit(1);
    }
}

void loadRigidObject(const SceneConfiguration& scene, SceneDrawing& drawing) {
    drawing.rigidObject = std::make_unique<SceneObjectRigid>(scene.rigidObjectFilename);
    drawing.rigidObject->BuildDisplayList();
}

void printGPUFallbackWarning(int code) {
    std::printf("\n");
    std::printf("*********************************************************************\n");
    std::printf("* Warning: GP-GPU renderer init failed (code: %d).                   *\n", code);
    std::printf("* Nvidia GeForce 6 Series graphics card (or newer) is required, AND *\n");
    std::printf("*   the (recent) Nvidia drivers that support shader model 3.0.      *\n");
    std::printf("* Simulation will now use CPU instead (slower).                     *\n");
    std::printf("*********************************************************************\n");
    std::printf("\n");
}

std::unique_ptr<SceneObjectReduced> createReducedObject(const char* path, const ModalMatrix& U, int& renderOnGPU) {
    if (renderOnGPU) {
        try {
            return std::make_unique<SceneObjectReducedGPU>(path, U);
        } catch (int code) {
            // renderOnGPU is a reference to the caller's setting. Once it is cleared, control
            // leaves the catch block and reaches the CPU return below; an exception that is not an
            // int passes through to the caller.
            renderOnGPU = 0;
            printGPUFallbackWarning(code);
        }
    }
    return std::make_unique<SceneObjectReducedCPU>(path, U);
}

void createDeformableObject(SceneConfiguration& scene, const ModalMatrix& U, SceneDrawing& drawing) {
    // Cleared before the object is created, so a rigid simulation never tries the GPU renderer and
    // prints no warning.
    if (scene.rigidSimulation) scene.renderOnGPU = 0;
    drawing.deformableObject = createReducedObject(scene.deformableObjectFilename, U, scene.renderOnGPU);
    drawing.deformableObject->ShowRestShape();
    // Built after ShowRestShape, so that the rest shape is already in place.
    if (scene.rigidSimulation) drawing.deformableObject->BuildDisplayList();
}

void createHeldObject(const SceneConfiguration& scene, DeformableFieldScene& field, SceneDrawing& drawing) {
    // Uses the rigid object's mesh with the field's own modes and flag; a fallback here leaves
    // scene.renderOnGPU unchanged.
    drawing.heldObject = createReducedObject(scene.rigidObjectFilename, *field.U, field.config.renderOnGPU);
    drawing.heldObject->ShowRestShape();
}

void loadExtraGeometry(const SceneConfiguration& scene, SceneDrawing& drawing) {
    if (!named(scene.extraSceneGeometry)) return;
    drawing.extraGeometry = std::make_unique<SceneObject>();
    drawing.extraGeometry->load(scene.extraSceneGeometry);
    if (scene.extraSceneGeometryEnableTextureMap) {
        drawing.extraGeometry->SetUpTextures(0);
        drawing.extraGeometry->EnableTextures();
    }
}
