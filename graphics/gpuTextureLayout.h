#pragma once
// Where the GPU renderer keeps its data: the vertex texture (one texel per
// vertex, S x S) and the U texture (r texels per vertex, SIZE x SIZE).

#include <vector>

// The smallest power of two S >= 2 with S * S >= N.
int vertexTextureSize(int numVertices);

// The U texture's side: the smallest power of two V >= 2 with V * V >= r N,
// doubled while rows of V texels, floor(V / r) vertices each, cannot hold N.
int uTextureSize(int numModes, int numVertices);

// Vertex k sits at column k mod S, row floor(k / S); its texture coordinate
// is the texel's center.
void vertexTextureCoordinate(int k, int S, float& s, float& t);

// The U texture's texels, SIZE * SIZE RGBA floats: vertex k takes the r
// texels of row floor(k / SIZEdivR) from column (k mod SIZEdivR) r on, texel
// j holding (U(3k, j), U(3k+1, j), U(3k+2, j), 1); unused texels are 0.
// U is 3N x r, column-major.
std::vector<float> uTextureTexels(const double* U, int numVertices, int numModes, int SIZE);
