#include "graphics/gpuTextureLayout.h"

#include <cstddef>

namespace {
// The smallest power of two p >= 2 with p * p >= n.
long long smallestSquareSide(long long n) {
    long long p = 2;
    while (p * p < n) p *= 2;
    return p;
}
}  // namespace

int vertexTextureSize(int numVertices) { return static_cast<int>(smallestSquareSide(numVertices)); }

int uTextureSize(int numModes, int numVertices) {
    long long V = smallestSquareSide(static_cast<long long>(numModes) * numVertices);
    // One doubling is enough unless a row is shorter than r texels (r > V,
    // for few vertices): keep doubling, so no row ever holds no vertex.
    while (numModes > 0 && V * (V / numModes) < numVertices) V *= 2;
    return static_cast<int>(V);
}

void vertexTextureCoordinate(int k, int S, float& s, float& t) {
    s = (static_cast<float>(k % S) + 0.5f) / static_cast<float>(S);
    t = (static_cast<float>(k / S) + 0.5f) / static_cast<float>(S);
}

std::vector<float> uTextureTexels(const double* U, int numVertices, int numModes, int SIZE) {
    std::vector<float> texels(4 * static_cast<std::size_t>(SIZE) * SIZE, 0.0f);
    if (numModes == 0) return texels;
    const int perRow = SIZE / numModes;
    const std::size_t rows = 3 * static_cast<std::size_t>(numVertices);
    for (int k = 0; k < numVertices; ++k) {
        const std::size_t row = k / perRow;
        const std::size_t firstColumn = static_cast<std::size_t>(k % perRow) * numModes;
        for (int j = 0; j < numModes; ++j) {
            float* texel = &texels[4 * (row * SIZE + firstColumn + j)];
            for (int c = 0; c < 3; ++c) texel[c] = static_cast<float>(U[j * rows + 3 * static_cast<std::size_t>(k) + c]);
            texel[3] = 1.0f;
        }
    }
    return texels;
}
