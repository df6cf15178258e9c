#pragma once
// Every test program replaces the global operator new with one that counts
// the allocations of each thread, so a test can show that a servo-rate
// operation allocates nothing.

// Allocations made so far by the calling thread.
long allocationsOnThisThread();
