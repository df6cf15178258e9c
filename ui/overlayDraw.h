#pragma once
// Draws the overlay lines over the scene with the toolkit's bitmap fonts.

#include <vector>

#include "ui/overlayText.h"

void drawOverlay(const std::vector<OverlayLine>& lines, int width, int height);
