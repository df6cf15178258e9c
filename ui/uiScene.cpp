/*
 * Holds a non-owning pointer to the process's scene; setUiScene must store one before uiScene is
 * called.
 */
#include "ui/uiScene.h"

namespace {
UiScene* theScene = nullptr;
}

UiScene::UiScene(SceneConfiguration& scene, PanelVariables& panel, PanelContext& panelContext, bool developerMode)
    : scene(scene), panel(panel), panelContext(panelContext), developerMode(developerMode) {}

UiScene& uiScene() { return *theScene; }
void setUiScene(UiScene* scene) { theScene = scene; }
