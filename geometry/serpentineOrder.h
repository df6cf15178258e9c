#pragma once
// The serpentine order of grid vertices: x runs back and forth, and when it
// turns y advances one step; when y turns, z advances. Consecutive vertices
// are always neighbours along one axis.

// Where the walk enters the slab of constant k, and in which directions.
struct SerpentineSlabStart {
    int i, j;
    int di, dj;
};

// The state of the walk over an N-cell grid when it enters slab k.
inline SerpentineSlabStart serpentineSlabStart(int resolution, int k) {
    // x turns once per row and every slab has N+1 rows; y turns once per slab.
    long long rowsBefore = static_cast<long long>(k) * (resolution + 1);
    int di = rowsBefore % 2 == 0 ? 1 : -1;
    int dj = k % 2 == 0 ? 1 : -1;
    return {di > 0 ? 0 : resolution, dj > 0 ? 0 : resolution, di, dj};
}
