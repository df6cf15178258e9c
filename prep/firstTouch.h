#pragma once
// How far the tool can descend straight down from a pose before it touches
// the point shell: marching by the smallest distance of any point to the
// tool, which can never step through its surface.

#include <vector>

#include "geometry/fastDistanceField.h"
#include "mesh/vec3d.h"

// toolCentre: the tool's position (no rotation); the field is in the tool's
// coordinates. Returns the descent in scene units, or a negative value when
// the points already touch or the tool passes them by within maxDescent.
double firstTouchDescent(const FastDistanceField& tool, const std::vector<Vec3d>& points, const Vec3d& toolCentre,
                         double maxDescent);
