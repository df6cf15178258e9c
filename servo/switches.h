#pragma once
// The switches of the coupling and the output that the control panel and
// the keys change while the servo runs (contact and deformation have their
// own: ContactSettings, DeformableSettings).
// The servo reads each once per tick; relaxed atomics keep those unlocked
// exchanges race-free. The ones listed under switchesMutex are also written
// under it by the main thread.

#include <atomic>

struct Switches {
    std::atomic<int> renderForces{1};
    std::atomic<int> renderTorques{1};
    std::atomic<int> deformableDistanceFieldEnabled{0};
    std::atomic<int> rotationalDOFs{1};
    std::atomic<int> displayContactInfo{1};
    std::atomic<int> playbackForces{0};
    std::atomic<int> vcSaturation{0};
    std::atomic<int> forceSafetySwitch{1};
    std::atomic<int> deviceOutputDOF{3};
    std::atomic<int> snapObjectToDevice{0};  // one-shot, consumed by the next tick
};
