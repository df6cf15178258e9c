/*
 * Turns the face lists of a PolygonMesh into half-edges that refer to each other by index: next
 * leads round a face, opposite crosses to the face beyond the edge. An id is a position in
 * halfEdges_. The steps of build depend on their order: pairing needs the full list, the flood
 * fill travels along the pairs, and the vertex cache needs the directions the fill has settled. A
 * flip changes the half-edges and the mesh together, so the two keep agreeing.
 */
#include "mesh/halfEdgeMesh.h"

#include "mesh/edgeOrder.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <queue>

namespace {
// Faces whose vertex counts are listed while building, before "...[and more]".
constexpr int kReportedFaces = 100;

EdgeKey undirectedKey(const HalfEdge& h) { return undirectedEdge(h.startVertex, h.endVertex); }

void printPosition(const Vec3d& p) { std::cout << "[" << p.x << " " << p.y << " " << p.z << "]"; }
}  // namespace

// The mesh is kept by reference, so it must outlive this object, and building may reverse faces in
// it. Without buildNow nothing is computed and *flipCount stays as it was.
HalfEdgeMesh::HalfEdgeMesh(PolygonMesh& mesh, bool buildNow, int* flipCount) : mesh_(mesh) {
    if (!buildNow) return;
    int flips = build();
    if (flipCount) *flipCount = flips;
}

int HalfEdgeMesh::build() {
    halfEdges_.clear();
    boundaryHalfEdges_.clear();
    connectedComponents_ = 0;
    std::cout << "Building the half edge data structure..." << std::endl;
    generateHalfEdges();
    pairOpposites();
    int flips = orientFaces();
    cacheVertexHalfEdges();
    cacheFaceHalfEdges();
    hasBoundary_ = !boundaryHalfEdges_.empty();
    printStatistics();
    return flips;
}

void HalfEdgeMesh::generateHalfEdges() {
    std::cout << "Step 1: Generating the list of half edges..." << std::endl;
    int reported = 0;
    // Sized once: a growing list would be copied, and fresh memory touched,
    // at every doubling.
    std::size_t corners = 0;
    for (int g = 0; g < mesh_.numGroups(); ++g)
        for (const Face& face : mesh_.group(g).faces) corners += face.size();
    halfEdges_.reserve(corners);
    for (int g = 0; g < mesh_.numGroups(); ++g) {
        const Group& group = mesh_.group(g);
        std::cout << "  Processing obj group '" << group.name << std::endl;
        std::cout << "  Iterating through group faces..." << std::endl;
        for (int f = 0; f < static_cast<int>(group.faces.size()); ++f) {
            const Face& face = group.faces[f];
            int n = static_cast<int>(face.size());
            if (reported < kReportedFaces) {
                std::cout << n;
                if (++reported == kReportedFaces) std::cout << "...[and more]";
            }
            // Ids within a face are consecutive and the last corner wraps to the first: a triangle
            // whose first id is 6 gets ids 6, 7, 8 with next 7, 8, 6. The -1 stands until
            // pairOpposites finds a partner.
            int first = numHalfEdges();
            for (int r = 0; r < n; ++r) {
                int s = (r + 1) % n;
                halfEdges_.push_back({first + r, face[r].positionIndex, face[s].positionIndex, r, s, g, f, -1, first + s});
            }
        }
        std::cout << std::endl;
    }
}

void HalfEdgeMesh::pairOpposites() {
    std::cout << "Step 2: Building correspondence among the half-edges..." << std::endl;
    std::cout << "Boundary edges: ";
    // Half-edges sorted by undirected edge; equal keys keep index order.
    std::vector<EdgeKey> edges;
    edges.reserve(halfEdges_.size());
    for (const HalfEdge& h : halfEdges_) {
        if (h.startVertex == h.endVertex) {
            std::cout << "Error: encountered a degenerated edge with equal starting and ending vertex." << std::endl;
            std::cout << "  Group:" << h.group << "  Face #: " << h.face << "Vertex ID: " << h.startVertex << std::endl;
            std::exit(1);
        }
        edges.push_back(undirectedKey(h));
    }
    const std::vector<int> byEdge = orderByEdge(edges, mesh_.numVertices());
    // Each half-edge gets the range of its own key in byEdge: sorted keys A A B give [0, 2) to the
    // first two and [2, 3) to the third.
    std::vector<int> rangeStart(halfEdges_.size()), rangeEnd(halfEdges_.size());
    for (std::size_t begin = 0; begin < byEdge.size();) {
        std::size_t end = begin + 1;
        while (end < byEdge.size() && edges[byEdge[end]] == edges[byEdge[begin]]) ++end;
        for (std::size_t k = begin; k < end; ++k) {
            rangeStart[byEdge[k]] = static_cast<int>(begin);
            rangeEnd[byEdge[k]] = static_cast<int>(end);
        }
        begin = end;
    }
    // Going by id instead of by edge keeps boundaryHalfEdges_ in id order. A range of one leaves
    // opposite at -1, a boundary; in a range of two each takes the other; a longer range ends the
    // program.
    for (HalfEdge& h : halfEdges_) {
        for (int k = rangeStart[h.id]; k < rangeEnd[h.id]; ++k)
            if (byEdge[k] != h.id) h.opposite = byEdge[k];
        if (rangeEnd[h.id] - rangeStart[h.id] > 2) {
            EdgeKey key = undirectedKey(h);
            std::cout << "Error: encountered an edge that appears in more than two triangles. Geometry is non-manifold. "
                         "Exiting."
                      << std::endl;
            std::cout << "  Group:" << h.group << std::endl;
            std::cout << "  Face #: " << h.face << std::endl;
            std::cout << "  Edge: " << key.first << " " << key.second << std::endl;
            std::cout << "  Vertices: ";
            printPosition(mesh_.vertex(key.first));
            std::cout << " ";
            printPosition(mesh_.vertex(key.second));
            std::cout << std::endl;
            std::exit(1);
        }
        if (h.opposite < 0) {
            std::cout << "B";
            boundaryHalfEdges_.push_back(h.id);
        }
    }
    std::cout << " " << boundaryHalfEdges_.size() << std::endl;
}

// The walk ends only on coming back to h, so next must form a closed ring.
void HalfEdgeMesh::faceLoop(int h, std::vector<int>& loop) const {
    loop.assign(1, h);
    for (int e = halfEdges_[h].next; e != h; e = halfEdges_[e].next) loop.push_back(e);
}

int HalfEdgeMesh::previous(int h) const {
    int e = h;
    while (halfEdges_[e].next != h) e = halfEdges_[e].next;
    return e;
}

int HalfEdgeMesh::orientFaces() {
    std::cout << "Step 3: Attempting to orient the faces coherently..." << std::endl;
    std::vector<bool> visited(halfEdges_.size(), false);
    std::vector<bool> oriented(halfEdges_.size(), false);
    int flips = 0;
    // A half-edge no earlier fill has reached starts a component. Fills cross shared edges only,
    // so two parts that touch at a single vertex count as two.
    for (int seed = 0; seed < numHalfEdges(); ++seed) {
        if (visited[seed]) continue;
        std::cout << "Found new connected component. Seed half-edge is: " << seed << std::endl;
        ++connectedComponents_;
        orientComponent(seed, visited, oriented, flips);
    }
    std::printf("Consistent orientation generated. Performed %d orientation flips.\n", flips);
    std::fflush(stdout);
    return flips;
}

// Flood fill from the seed, largest queued index first. A half-edge is
// visited once it is queued, but its face counts as oriented only once it has
// been taken out of the queue: the consistency check compares with oriented
// faces only, since a queued face may still be flipped.
void HalfEdgeMesh::orientComponent(int seed, std::vector<bool>& visited, std::vector<bool>& oriented, int& flips) {
    std::priority_queue<int> queue;  // largest index first
    queue.push(seed);
    std::vector<int> loop;  // reused: a face at a time
    while (!queue.empty()) {
        int w = queue.top();
        queue.pop();
        faceLoop(w, loop);
        for (int e : loop) visited[e] = oriented[e] = true;
        // A half-edge that was queued from a neighbour has an opposite, so it is found first and
        // the face is compared with that settled neighbour. The seed may have to look further
        // round its face. A face with no paired edge is a component by itself.
        auto paired = std::find_if(loop.begin(), loop.end(), [&](int e) { return halfEdges_[e].opposite >= 0; });
        if (paired == loop.end()) continue;
        w = *paired;
        // Coherent neighbours run along their shared edge in opposite directions: if one goes 3 to
        // 7, the other must go 7 to 3. Equal start vertices therefore mean that this face has to
        // turn.
        if (halfEdges_[w].startVertex == halfEdges_[halfEdges_[w].opposite].startVertex) {
            ++flips;
            flipFace(w);
        }
        faceLoop(w, loop);
        // New neighbours are queued here. If a settled one still runs the same way along this
        // edge, no orientation suits both faces, as on a Moebius strip.
        for (int a : loop) {
            int o = halfEdges_[a].opposite;
            if (o < 0) continue;
            if (!visited[o]) {
                queue.push(o);
                visited[o] = true;
            } else if (oriented[o] && halfEdges_[a].startVertex != halfEdges_[o].endVertex) {
                std::cout << "Error: surface is non-orientable." << std::endl;
                std::exit(1);
            }
        }
    }
}

// The loop keeps the old order while next is overwritten: half-edges 6, 7, 8 then lead 6 to 8, 8
// to 7 and 7 to 6. Ids do not change, so opposite links and queued ids stay valid.
void HalfEdgeMesh::flipFace(int halfEdgeOnFace) {
    std::vector<int> loop;
    faceLoop(halfEdgeOnFace, loop);
    int n = static_cast<int>(loop.size());
    for (int r = 0; r < n; ++r) {
        HalfEdge& h = halfEdges_[loop[r]];
        h.next = loop[(r + n - 1) % n];
        std::swap(h.startVertex, h.endVertex);
        // Corner r of the reversed face is corner n-1-r of the original.
        int oldStart = h.startCorner;
        // In a triangle, the half-edge from corner 0 to 1 becomes the one from corner 1 to 2.
        h.startCorner = n - 1 - h.endCorner;
        h.endCorner = n - 1 - oldStart;
    }
    const HalfEdge& h = halfEdges_[halfEdgeOnFace];
    auto printFace = [&] {
        for (const FaceVertex& fv : mesh_.group(h.group).faces[h.face]) std::cout << fv.positionIndex << " ";
    };
    printFace();
    mesh_.reverseFace(h.group, h.face);
    printFace();
}

void HalfEdgeMesh::cacheVertexHalfEdges() {
    std::cout << "Step 4: For every vertex, caching a half-edge emanating out of it..." << std::endl;
    std::cout << "        For every face, caching a half-edge on it..." << std::endl;
    vertexHalfEdge_.assign(mesh_.numVertices(), -1);
    // Stores a half-edge that ends at the vertex, the last by id; a vertex in no face keeps -1.
    for (const HalfEdge& h : halfEdges_) vertexHalfEdge_[h.endVertex] = h.id;
    int isolated = 0;
    for (int& cached : vertexHalfEdge_) {
        if (cached < 0) {
            ++isolated;
            continue;
        }
        // Rotate through the half-edges ending at the vertex, to a boundary
        // one if there is one; the step bound guards against broken fans.
        int h = cached;
        for (int steps = 0; steps < numHalfEdges(); ++steps) {
            if (halfEdges_[h].opposite < 0) {
                cached = h;
                break;
            }
            // The opposite starts at this vertex, so the half-edge before it on its face ends here
            // again, one face further round. Coming back to the start means a closed fan, and the
            // first choice stands.
            h = previous(halfEdges_[h].opposite);
            if (h == cached) break;
        }
    }
    if (isolated > 0) std::printf("Warning: mesh has %d isolated vertices.\n", isolated);
    std::fflush(stdout);
}

void HalfEdgeMesh::cacheFaceHalfEdges() {
    faceHalfEdge_.clear();
    for (int g = 0; g < mesh_.numGroups(); ++g) faceHalfEdge_.emplace_back(mesh_.group(g).faces.size(), -1);
    // Later ids overwrite earlier ones, so a triangle with ids 6 to 8 keeps 8; a face without
    // corners keeps -1.
    for (const HalfEdge& h : halfEdges_) faceHalfEdge_[h.group][h.face] = h.id;
    for (int g = 0; g < mesh_.numGroups(); ++g)
        for (std::size_t f = 0; f < faceHalfEdge_[g].size(); ++f)
            if (faceHalfEdge_[g][f] < 0)
                std::cout << "Warning: face on group " << g << "(" << mesh_.group(g).name << "), position " << f
                          << " has no edges." << std::endl;
}

void HalfEdgeMesh::printStatistics() const {
    std::cout << "Half-edge datastructure constructed successfully." << std::endl;
    std::cout << "Statistics: " << std::endl;
    std::cout << "  Half-edges: " << halfEdges_.size() << std::endl;
    std::cout << "  Boundary half-edges: " << boundaryHalfEdges_.size() << std::endl;
    std::cout << "  Connected components: " << connectedComponents_ << std::endl;
}
