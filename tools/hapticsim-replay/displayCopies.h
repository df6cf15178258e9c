#pragma once
// What the display's idle function will do while the servo runs: copy the
// reduced coordinates, the poses, the contact lists and the statistics out
// of the shared state, about 60 times a second. A real-time replay runs it
// on the main thread, so the servo shares the state as it will in hapticsim.

class HapticState;
struct TickRecord;

// Returns when every tick of the record ran; the number of copies made.
long copyLikeTheDisplayUntilDone(HapticState& state, const TickRecord& record);
