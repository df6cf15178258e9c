#pragma once
// Drawing of the axis-aligned box the display shows.

#include "mesh/boundingBox.h"

// The 12 edges of the box as one GL_LINES block.
void drawBoundingBox(const BoundingBox& box);
