#include "servo/proxyWeights.h"

#include <algorithm>
#include <cfloat>

void nearestProxies(const float* positions, int P, int K, const float y[3], float* squaredDistances, int* indices,
                    float& best, int& bestIndex) {
    std::fill(squaredDistances, squaredDistances + K, FLT_MAX);
    std::fill(indices, indices + K, -1);
    for (int j = 0; j < P; ++j) {
        const float* x = positions + 3 * j;
        const float dx = y[0] - x[0], dy = y[1] - x[1], dz = y[2] - x[2];
        const float d2 = dx * dx + dy * dy + dz * dz;
        if (d2 < best) {
            best = d2;
            bestIndex = j;
        }
        if (!(d2 < squaredDistances[K - 1])) continue;
        int i = K - 1;
        for (; i > 0 && d2 < squaredDistances[i - 1]; --i) {
            squaredDistances[i] = squaredDistances[i - 1];
            indices[i] = indices[i - 1];
        }
        squaredDistances[i] = d2;
        indices[i] = j;
    }
}

namespace {

// Equal shares for the neighbours `chosen` marks.
template <class Chosen>
void shareEqually(int K, float* weights, Chosen chosen) {
    int count = 0;
    for (int i = 0; i < K; ++i) count += chosen(i) ? 1 : 0;
    for (int i = 0; i < K; ++i) weights[i] = chosen(i) ? 1.0f / static_cast<float>(count) : 0.0f;
}

}  // namespace

void proxyWeights(const float* e, int K, bool rankWeights, float* weights) {
    // A query on a proxy (or so near that 1/e overflows): the coincident
    // proxies are the only ones that count.
    bool coincident = false;
    for (int i = 0; i < K; ++i) coincident = coincident || !(1.0f / e[i] <= FLT_MAX);
    if (coincident) {
        shareEqually(K, weights, [e](int i) { return !(1.0f / e[i] <= FLT_MAX); });
        return;
    }
    float lowest = FLT_MAX, highest = 0.0f;
    for (int i = 0; i < K; ++i) {
        weights[i] = 1.0f / e[i];
        lowest = std::min(lowest, weights[i]);
        highest = std::max(highest, weights[i]);
    }
    if (rankWeights && !(highest > lowest)) {
        // All at one distance: no neighbour is farther than another.
        shareEqually(K, weights, [](int) { return true; });
        return;
    }
    // Relative to the largest, so the sum cannot overflow.
    const float offset = rankWeights ? lowest : 0.0f, scale = 1.0f / (highest - offset);
    float sum = 0.0f;
    for (int i = 0; i < K; ++i) {
        weights[i] = (weights[i] - offset) * scale;
        sum += weights[i];
    }
    for (int i = 0; i < K; ++i) weights[i] /= sum;
}
