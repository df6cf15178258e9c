#include "servo/contactEvaluation.h"
#include "servo/pointEvaluation.h"

// Points go in chunks: those that may reach the field's box have their
// modal rows fetched (without keeping them in the cache the Newmark step's
// tables live in) one chunk ahead, then are placed and their field cells
// requested before the first distance of the chunk is read. Points that
// cannot reach the box read no rows. Contacts are added in point order.
void evaluateAllPoints(const ContactScene& scene, const ContactSettings& settings, const ContactTick& tick,
                       ReducedModelBuffers& reduced, ContactResult& result) {
    PointEvaluator evaluator(scene, settings, tick.objectRotation, tick.objectPosition, reduced, result);
    constexpr int kChunk = 32;
    const PaddedModalMatrix& U = *scene.modes;
    const float qNorm = euclideanNormBound(reduced.qFloat.get(), U.rowLength());
    const int rowBytes = 3 * U.rowLength() * static_cast<int>(sizeof(float));
    int candidates[2][kChunk];
    int counts[2] = {0, 0};
    // Picks the points of the chunk at p0 that may reach the box and starts
    // fetching their rows.
    auto select = [&](int p0, int* out) {
        int n = 0;
        for (int p = p0; p < std::min(p0 + kChunk, scene.numPoints); ++p) {
            if (evaluator.staysOutsideBox(scene.restPositions + 3 * p, U.vertexNormBound(p) * qNorm)) {
                evaluator.countOutsidePoint();
                continue;
            }
            const char* rows = reinterpret_cast<const char*>(U.row(3 * p));
            for (int b = 0; b < rowBytes; b += 64) __builtin_prefetch(rows + b, 0, 0);
            out[n++] = p;
        }
        return n;
    };
    PointEvaluator::Placed placed[kChunk];
    counts[0] = select(0, candidates[0]);
    for (int p0 = 0, c = 0; p0 < scene.numPoints; p0 += kChunk, c ^= 1) {
        if (p0 + kChunk < scene.numPoints) counts[c ^ 1] = select(p0 + kChunk, candidates[c ^ 1]);
        const int n = counts[c];
        for (int i = 0; i < n; ++i) {
            const int p = candidates[c][i];
            evaluator.place(p, U.row(3 * p), scene.restPositions + 3 * p, placed[i]);
            evaluator.prefetch(placed[i]);
        }
        for (int i = 0; i < n; ++i) {
            const float d = evaluator.distance<BoxRule::kStrictlyInside>(placed[i]);
            if (d < 0) evaluator.addContact(placed[i], d);
        }
    }
    result.nodesExpanded = result.pointsEvaluated = scene.numPoints;
    result.childNodesEvaluated = 0;
}
