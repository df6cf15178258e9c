#include "app/sceneDrawing.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "graphics/sceneObjectReducedCPU.h"
#include "graphics/sceneObjectReducedGPU.h"

namespace {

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

void createDeformableObject(SceneConfiguration& scene, const ModalMatrix& U, SceneDrawing& drawing) {
    if (scene.rigidSimulation) scene.renderOnGPU = 0;
    if (scene.renderOnGPU) {
        try {
            drawing.deformableObject = std::make_unique<SceneObjectReducedGPU>(scene.deformableObjectFilename, U);
        } catch (int code) {
            scene.renderOnGPU = 0;
            printGPUFallbackWarning(code);
        }
    }
    if (!drawing.deformableObject)
        drawing.deformableObject = std::make_unique<SceneObjectReducedCPU>(scene.deformableObjectFilename, U);
    drawing.deformableObject->ShowRestShape();
    if (scene.rigidSimulation) drawing.deformableObject->BuildDisplayList();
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
