#include "servo/contactEvaluation.h"
#include "servo/pointEvaluation.h"

void evaluateAllPoints(const ContactScene& scene, const ContactSettings& settings, const ContactTick& tick,
                       ReducedModelBuffers& reduced, ContactResult& result) {
    PointEvaluator evaluator(scene, settings, tick.objectRotation, tick.objectPosition, reduced, result);
    PointEvaluator::Placed placed;
    for (int p = 0; p < scene.numPoints; ++p) {
        const float d = evaluator.evaluate<BoxRule::kStrictlyInside>(p, placed);
        if (d < 0) evaluator.addContact(placed, d);
    }
    result.nodesExpanded = result.pointsEvaluated = scene.numPoints;
    result.childNodesEvaluated = 0;
}
