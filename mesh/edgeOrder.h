#pragma once
// Undirected edges, and the order that groups the sides of a mesh's faces
// (or its half-edges) by the edge they lie on.

#include "mesh/polygonMesh.h"

#include <vector>

// The edge between vertices i and j, smaller vertex first.
inline EdgeKey undirectedEdge(int i, int j) { return i < j ? EdgeKey{i, j} : EdgeKey{j, i}; }

// The indices of `edges` sorted by edge, equal edges in index order. The
// vertices must lie below vertexCount: a counting sort by the smaller one,
// then each vertex's few entries by the other.
std::vector<int> orderByEdge(const std::vector<EdgeKey>& edges, int vertexCount);
