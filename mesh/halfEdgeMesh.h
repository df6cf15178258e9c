#pragma once
// Half-edge connectivity over a PolygonMesh: every face corner starts a
// half-edge, half-edges of one undirected edge are paired, and the faces are
// oriented coherently by a flood fill that reverses faces in the mesh itself.
// It answers what the signed distance computation asks: the number of
// connected components, whether there is a boundary, and whether the faces
// were already consistently oriented. Non-manifold edges, degenerate edges
// and non-orientable surfaces end the program with status 1.

#include "mesh/polygonMesh.h"

#include <vector>

struct HalfEdge {
    int id = 0;
    int startVertex = 0, endVertex = 0;
    int startCorner = 0, endCorner = 0;
    int group = 0, face = 0;
    int opposite = -1;  // -1 on the boundary
    int next = 0;
};

class HalfEdgeMesh {
public:
    // With buildNow, builds at once and stores the flip count in *flipCount
    // when it is given.
    HalfEdgeMesh(PolygonMesh& mesh, bool buildNow = true, int* flipCount = nullptr);

    // Builds the structure; returns the number of faces it had to reverse.
    int build();

    const std::vector<HalfEdge>& halfEdges() const { return halfEdges_; }
    const HalfEdge& halfEdge(int id) const { return halfEdges_[id]; }
    int numHalfEdges() const { return static_cast<int>(halfEdges_.size()); }
    const std::vector<int>& boundaryHalfEdges() const { return boundaryHalfEdges_; }
    int numBoundaryHalfEdges() const { return static_cast<int>(boundaryHalfEdges_.size()); }
    bool hasBoundary() const { return hasBoundary_; }
    int connectedComponents() const { return connectedComponents_; }
    int vertexHalfEdge(int vertex) const { return vertexHalfEdge_[vertex]; }
    int faceHalfEdge(int group, int face) const { return faceHalfEdge_[group][face]; }

private:
    void generateHalfEdges();
    void pairOpposites();
    int orientFaces();
    void orientComponent(int seed, std::vector<bool>& visited, std::vector<bool>& oriented, int& flips);
    void flipFace(int halfEdgeOnFace);
    void cacheVertexHalfEdges();
    void cacheFaceHalfEdges();
    void printStatistics() const;
    int previous(int h) const;
    // The half-edges of h's face, from h on.
    void faceLoop(int h, std::vector<int>& loop) const;

    PolygonMesh& mesh_;
    std::vector<HalfEdge> halfEdges_;
    std::vector<int> boundaryHalfEdges_;
    bool hasBoundary_ = false;
    int connectedComponents_ = 0;
    std::vector<int> vertexHalfEdge_;
    std::vector<std::vector<int>> faceHalfEdge_;
};
