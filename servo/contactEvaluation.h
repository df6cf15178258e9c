#pragma once
// Contact of the point shell with the manipulated object, once per servo
// tick: every point in index order, or the time-critical breadth-first
// traversal of the BD-Tree under its node budget. Allocates nothing.

#include <mutex>

#include "servo/contactResult.h"
#include "servo/contactScene.h"
#include "servo/contactSettings.h"
#include "servo/reducedModelBuffers.h"
#include "servo/traversalBuffers.h"

// This tick's pose of the manipulated object and what temporal coherence
// needs.
struct ContactTick {
    float objectRotation[9];  // row-major; scene = R * object + p
    float objectPosition[3];
    int tickCount;              // ticks since start
    float maxStepDisplacement;  // farthest the object moves in one tick
    float maxStepAngle;         // largest turn of the object in one tick, rad
};

// The state's mutexes that contact takes: treeMutex around the whole
// traversal, servoMutex and contactListMutex inside it for the display
// copies. The all-points evaluation takes none.
struct ContactMutexes {
    std::mutex& tree;
    std::mutex& servo;
    std::mutex& contactList;
};

// Resets result and the reduced-force accumulator, then evaluates contact:
// the traversal when settings.useBDTree is on and a tree is attached to
// traversal, otherwise every point. Reads reduced.qFloat and reduced.qAbs
// (the deformation of the previous step); writes result, the reduced-force
// accumulator (per unit stiffness, like the wrench) and, for the traversal,
// renderedLevel, nextCheckTick and the display lists.
void evaluateContact(const ContactScene& scene, const ContactSettings& settings, const ContactTick& tick,
                     TraversalBuffers& traversal, ReducedModelBuffers& reduced, ContactMutexes mutexes,
                     ContactResult& result);

// The two ways, for callers that choose themselves (benchmarks, tests);
// both expect result and the accumulator reset.
void evaluateAllPoints(const ContactScene& scene, const ContactSettings& settings, const ContactTick& tick,
                       ReducedModelBuffers& reduced, ContactResult& result);
void traverseBDTree(const ContactScene& scene, const ContactSettings& settings, const ContactTick& tick,
                    TraversalBuffers& traversal, ReducedModelBuffers& reduced, ContactMutexes mutexes,
                    ContactResult& result);
