/*
 * Derives the voxel size per axis; without a field or voxmap it stays unchanged.
 */
#include "servo/contactScene.h"

void setVoxelSize(ContactScene& scene) {
    if (scene.field == nullptr || scene.voxmap == nullptr) return;
    for (int a = 0; a < 3; ++a)
        scene.voxelSize[a] = (scene.field->boxMax()[a] - scene.field->boxMin()[a]) / scene.voxmap->resolution();
}
