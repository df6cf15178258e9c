#pragma once
// Temporal coherence skips a node found clear of the surface by d for
// d / maxStepDisplacement ticks: the object cannot reach it sooner while it
// moves at most one step per tick. A snap, a replayed pose or any other jump
// breaks that promise, so the traversal forgets what it skipped when the
// object has moved farther since the last traversal than the step limits
// allow for the ticks in between, or when the step limit grew (the skips
// were counted with a smaller one).

struct ContactTick;
struct TraversalBuffers;

// Called by the traversal before it walks the tree (treeMutex held): makes
// every node due again after such a jump, and remembers this tick's pose.
void resetCoherenceAfterJump(TraversalBuffers& traversal, const ContactTick& tick);
