#include "servo/contactEvaluation.h"
#include "servo/pointEvaluation.h"

void evaluateAllPoints(const ContactScene& scene, const ContactSettings& settings, const ContactTick& tick,
                       ReducedModelBuffers& reduced, ContactResult& result) {
    PointEvaluator evaluator(scene, settings, tick.objectRotation, tick.objectPosition, reduced, result);
    for (int p = 0; p < scene.numPoints; ++p) {
        const float d = evaluator.evaluate<BoxRule::kStrictlyInside>(p);
        if (d < 0) evaluator.addContact(d);
    }
    result.nodesExpanded = result.pointsEvaluated = scene.numPoints;
    result.childNodesEvaluated = 0;
}
