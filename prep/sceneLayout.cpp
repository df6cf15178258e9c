/*
 * Scales camera distance, tool clearance and device motion by the box's longest side, so they suit
 * any object size.
 */
#include "prep/sceneLayout.h"

#include <algorithm>

SceneLayout makeSceneLayout(const Vec3d& boxMin, const Vec3d& boxMax, const Vec3d& target, double toolBelow) {
    SceneLayout s;
    const Vec3d extent = boxMax - boxMin;
    const double size = std::max({extent.x, extent.y, extent.z});
    s.focus = 0.5 * (boxMin + boxMax);
    s.cameraRadius = 2.2 * size;
    s.target = target;
    s.toolBelow = toolBelow;
    s.gap = 0.1 * size;
    // With size 0.3 and toolBelow 0.02, home lies 0.05 above the target.
    s.home = target + Vec3d{0, s.toolBelow + s.gap, 0};
    // 100 mm of handle travel cover half the object.
    s.positionScale = 0.5 * size / 100.0;
    return s;
}
