/*
 * Counts per smaller vertex become start offsets, each index drops into its vertex's range, and
 * each range is sorted by the other vertex. Edges (1,2), (0,1), (0,1) give the order 1, 2, 0.
 */
#include "mesh/edgeOrder.h"

#include <algorithm>

std::vector<int> orderByEdge(const std::vector<EdgeKey>& edges, int vertexCount) {
    std::vector<int> start(vertexCount + 1, 0);
    for (const EdgeKey& e : edges) ++start[e.first + 1];
    for (int v = 0; v < vertexCount; ++v) start[v + 1] += start[v];
    std::vector<int> order(edges.size());
    std::vector<int> next(start.begin(), start.end() - 1);
    for (int i = 0; i < static_cast<int>(edges.size()); ++i) order[next[edges[i].first]++] = i;
    auto byOther = [&](int a, int b) {
        return edges[a].second != edges[b].second ? edges[a].second < edges[b].second : a < b;
    };
    for (int v = 0; v < vertexCount; ++v) std::sort(order.begin() + start[v], order.begin() + start[v + 1], byOther);
    return order;
}
