/*
 * Turns a short list of timed poses into one transform per millisecond. The two public functions
 * only choose poses and durations; play eases from each pose to the next and appendPose stores the
 * result. Each segment starts where the previous one ended, so their order matters, and repeating
 * a pose makes a pause.
 */
#include "prep/demoTrajectory.h"

#include <cmath>
#include <numbers>

#include "mesh/vec3d.h"

namespace {
struct Pose {
    Vec3d position;        // device millimetres
    double angle = 0.0;    // radians about z
};

struct Segment {
    double seconds;
    Pose to;  // at the end of the segment
};

// Smooth start and stop, so the handle never jerks.
double ease(double t) { return t * t * (3.0 - 2.0 * t); }

// The 16 values are four columns, so the translation sits at indices 12 to 14. A quarter turn
// makes the first column 0, 1, 0, 0.
void appendPose(std::vector<float>& columns, const Pose& p) {
    const float c = static_cast<float>(std::cos(p.angle)), s = static_cast<float>(std::sin(p.angle));
    const float pose[16] = {c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, float(p.position.x), float(p.position.y),
                            float(p.position.z), 1};
    columns.insert(columns.end(), pose, pose + 16);
}

// Plays the segments from the home pose; the deepest tick is the end of the
// segment numbered descentEnd.
DemoTrajectory play(const std::vector<Segment>& segments, std::size_t descentEnd) {
    DemoTrajectory trajectory;
    Pose from;
    for (std::size_t k = 0; k < segments.size(); ++k) {
        const Segment& s = segments[k];
        const int ticks = static_cast<int>(std::lround(s.seconds * 1000));
        // Starting at 1 avoids repeating the previous segment's last pose, and ending at ticks
        // lands exactly on the target. A duration that rounds to zero ticks adds nothing and
        // divides nothing.
        for (int i = 1; i <= ticks; ++i) {
            const double t = ease(static_cast<double>(i) / ticks);
            appendPose(trajectory.columns, {from.position + t * (s.to.position - from.position),
                                            from.angle + t * (s.to.angle - from.angle)});
        }
        // In the demo the descent ends after 300 + 1500 ticks, so this gives 1799.
        if (k == descentEnd) trajectory.deepestTick = trajectory.numTicks() - 1;
        from = s.to;
    }
    return trajectory;
}
}  // namespace

DemoTrajectory makeDemoTrajectory(const DemoMotion& m) {
    const Pose home, down{{0, -m.pressMm, 0}}, slid{{m.slideMm, -m.pressMm, 0}};
    const double twist = m.twistDegrees * std::numbers::pi / 180.0;
    Pose twisted = slid, back = slid;
    twisted.angle = twist;
    back.angle = -twist;
    // The durations add up to 8.5 seconds, or 8500 ticks. The final 1 is the index of the descent,
    // so a segment inserted before it must raise that number.
    return play({{0.3, home},
                 {1.5, down},
                 {0.8, down},
                 {1.5, slid},
                 {0.8, twisted},
                 {1.2, back},
                 {0.6, slid},
                 {0.3, slid},
                 {1.2, home},
                 {0.3, home}},
                1);
}

DemoTrajectory makeSteadyPress(double pressMm, double holdSeconds) {
    const Pose home, down{{0, -pressMm, 0}};
    return play({{0.2, home}, {1.0, down}, {holdSeconds, down}, {1.0, home}}, 1);
}
