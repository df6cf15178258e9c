#include "prep/demoTrajectory.h"

#include <cmath>

namespace {
struct Segment {
    double seconds;
    Vec3d to;  // device millimetres at the end of the segment
};

// Smooth start and stop, so the handle never jerks.
double ease(double t) { return t * t * (3.0 - 2.0 * t); }

void appendPose(std::vector<float>& columns, const Vec3d& p) {
    const float pose[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, float(p.x), float(p.y), float(p.z), 1};
    columns.insert(columns.end(), pose, pose + 16);
}
}  // namespace

DemoTrajectory makeDemoTrajectory(const SceneLayout& layout, double press, double slide) {
    const double toMm = 1.0 / layout.positionScale;
    const Vec3d down{0, -(layout.gap + press) * toMm, 0};
    const Vec3d slid = down + Vec3d{slide * toMm, 0, 0};
    const Segment segments[] = {
        {0.3, {}}, {1.2, down}, {0.5, down}, {1.5, slid}, {0.3, slid}, {1.0, {}}, {0.2, {}},
    };
    DemoTrajectory trajectory;
    Vec3d from{};
    for (const Segment& s : segments) {
        const int ticks = static_cast<int>(std::lround(s.seconds * 1000));
        for (int i = 1; i <= ticks; ++i) appendPose(trajectory.columns, from + ease(double(i) / ticks) * (s.to - from));
        if (s.to == down && from == Vec3d{}) trajectory.deepestTick = trajectory.numTicks() - 1;
        from = s.to;
    }
    return trajectory;
}
