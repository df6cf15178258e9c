#pragma once
// Where things go in a prepared scene: the rigid tool's home above a contact
// target on the deformable object's top, the camera around the object, and
// the device-to-scene scale. The camera longitude is -90 degrees, where the
// device map is the identity: device x, y, z move the tool along scene x, y,
// z, so the demo trajectory is written directly in scene directions.

#include "mesh/vec3d.h"

struct SceneLayout {
    Vec3d focus;          // camera focus: centre of the deformable object's box
    double cameraRadius;  // scene units
    double cameraLongitude = -90.0, cameraLatitude = 20.0;
    Vec3d home;          // the tool's home position (its centre)
    Vec3d target;        // the point of the deformable surface the tool presses
    double gap;          // home clearance between the tool's tip and the target
    double toolBelow;    // from the tool's centre down to its lowest point
    double positionScale;  // scene units per device millimetre
    double virtualToPhysicalPositionFactor() const { return 1.0 / positionScale; }
};

// boxMin/boxMax: the deformable object's box; target: a point on its upper
// surface; toolBelow: how far the tool reaches below its centre.
SceneLayout makeSceneLayout(const Vec3d& boxMin, const Vec3d& boxMax, const Vec3d& target, double toolBelow);
