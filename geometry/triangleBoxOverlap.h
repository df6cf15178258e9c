#pragma once
// Separating-axis test of a triangle against an axis-aligned box given by its
// center and half size: the three box axes, the triangle's plane and the nine
// cross products of triangle edges with box axes. Touching counts as overlap.

#include "mesh/vec3d.h"

bool triangleOverlapsBox(const Vec3d& boxCenter, const Vec3d& boxHalfSize, const Vec3d& v0, const Vec3d& v1,
                         const Vec3d& v2);
