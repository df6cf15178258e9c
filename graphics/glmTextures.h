#pragma once
// Loading and uploading the materials' PPM textures.

#include "graphics/renderModel.h"

// lightingMode 0: the texture replaces the lit colour; 1: modulates it.
// A texture file that cannot be read ends the process with status 1.
void glmSetUpTextures(RenderModel& model, int lightingMode);
