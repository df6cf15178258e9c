#pragma once
// How a query point blends the proxies of a deformable distance field
// domain: the K nearest proxies (or all of them, in index order, when K is
// the proxy count) and their weights. Servo-thread code: no allocation.

// The K proxies nearest to y among P (K < P), sorted by ascending squared
// distance into squaredDistances and indices. A proxy displaces an entry
// only when strictly closer. Every squared distance below `best` lowers it
// and sets `bestIndex`.
void nearestProxies(const float* positions, int P, int K, const float y[3], float* squaredDistances, int* indices,
                    float& best, int& bestIndex);

// The weights of K neighbours at distances e (ascending or in any order):
// inverse-distance weights (1/e_i) / sum(1/e), or rank weights, which map
// the inverse distances linearly from their minimum (weight 0: the farthest
// neighbour drops out) to their maximum, then sum to 1. Neighbours at
// distance 0 share the whole weight equally; rank weights of equal
// inverse distances are equal. Every weight is finite and they sum to 1.
void proxyWeights(const float* e, int K, bool rankWeights, float* weights);
