#include "prep/firstTouch.h"

#include <algorithm>

double firstTouchDescent(const FastDistanceField& tool, const std::vector<Vec3d>& points, const Vec3d& toolCentre,
                         double maxDescent) {
    // A float field resolves no finer than this: stop once that close.
    const double tolerance = 1e-7 * std::max(1.0, maxDescent);
    double descent = 0.0;
    // Straight down onto a surface the march lands in a step or two; a
    // grazing approach takes more.
    for (int step = 0; step < 1000 && descent <= maxDescent; ++step) {
        float smallest = 3.4e38f;
        for (const Vec3d& p : points) {
            const float y[3] = {float(p.x - toolCentre.x), float(p.y - toolCentre.y + descent), float(p.z - toolCentre.z)};
            smallest = std::min(smallest, tool.distance(y));
        }
        if (smallest <= 0.0f) return descent > 0.0 ? descent : -1.0;
        if (smallest < tolerance) return descent + smallest;
        descent += smallest;
    }
    return -1.0;
}
