/*
 * Scaling and cubing compute both new corners from the old center and half size before setCorners
 * overwrites a field. MakeCubic turns half sizes 1, 2 and 3 into 3, 3 and 3.
 */
#include "mesh/boundingBox.h"

#include <algorithm>
#include <iostream>

void BoundingBox::setCorners(const Vec3d& minCorner, const Vec3d& maxCorner) {
    min_ = minCorner;
    max_ = maxCorner;
    center_ = 0.5 * (min_ + max_);
    halfSize_ = 0.5 * (max_ - min_);
}

void BoundingBox::ScaleAboutCenter(double s) { setCorners(center_ - s * halfSize_, center_ + s * halfSize_); }

void BoundingBox::MakeCubic() {
    double half = std::max({halfSize_.x, halfSize_.y, halfSize_.z});
    Vec3d h{half, half, half};
    setCorners(center_ - h, center_ + h);
}

void BoundingBox::Print() const {
    std::cout << "[" << min_.x << " " << min_.y << " " << min_.z << "] [" << max_.x << " " << max_.y << " " << max_.z
              << "]" << std::endl;
}
