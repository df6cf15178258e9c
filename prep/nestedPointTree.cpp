/*
 * Arranges points in a hierarchy of ever finer levels and writes it as a binary file.
 * boundingCells fits a cube around the points, and cellRepresentatives picks one point per
 * occupied cell at successive depths, by a ranking that all depths share. buildNestedPointTree
 * turns the chosen levels into nodes from the top down; widenRadii then climbs from the leaves, so
 * it has to run after the last level has its nodes. Workers' results are merged by lowest rank or
 * largest radius, which does not depend on who took which block.
 */
#include "prep/nestedPointTree.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numeric>
#include <random>
#include <unordered_map>

#include "io/fileHandle.h"
#include "io/blockParallel.h"

namespace {
// 21 bits per axis keep a cell key in 64 bits.
constexpr int kMaxDepth = 21;
// Points per block of work for the threads.
constexpr int kPointsPerBlock = 4096;

// A cube split into 2^depth cells per side. Going one depth down halves the cells exactly, so a
// cell lies wholly inside one cell of the depth above; the nesting of the levels rests on this.
struct CellGrid {
    Vec3d origin;
    double size;
    std::uint64_t key(const Vec3d& p, int depth) const {
        const double cells = std::ldexp(1.0, depth);
        auto axis = [&](double v, double o) {
            // In a cube of size 1, an offset of 0.6 at depth 2 gives 0.6 * 4 = 2.4, hence cell 2.
            auto i = static_cast<std::int64_t>((v - o) / size * cells);
            // The clamp keeps rounding at the cube's faces from producing an index outside the
            // grid, which would spill into the bits of the next axis.
            return static_cast<std::uint64_t>(std::clamp<std::int64_t>(i, 0, (std::int64_t{1} << depth) - 1));
        };
        // Cell (2, 1, 0) becomes 2 + 2^21 = 2097154. Keys of different depths can coincide, so a
        // map must hold keys of one depth only.
        return axis(p.x, origin.x) | axis(p.y, origin.y) << 21 | axis(p.z, origin.z) << 42;
    }
};

// Needs at least one point, since the bounds start from points[0].
CellGrid boundingCells(const std::vector<Vec3d>& points) {
    Vec3d lo = points[0], hi = points[0];
    for (const Vec3d& p : points)
        for (int a = 0; a < 3; ++a) {
            lo[a] = std::min(lo[a], p[a]);
            hi[a] = std::max(hi[a], p[a]);
        }
    double size = std::max({hi.x - lo.x, hi.y - lo.y, hi.z - lo.z});
    // The slight enlargement puts the outermost points inside the last cell rather than on its far
    // face. Coinciding points have no extent, and size 1 then avoids a division by zero.
    return {lo, size > 0 ? size * 1.000001 : 1.0};
}

// For every point, the point that represents its cell at this depth: the
// lowest-ranked of the cell. Each thread finds the best point of the cells
// in its blocks; the lowest rank wins the merge whatever its order.
std::vector<int> cellRepresentatives(const std::vector<Vec3d>& points, const std::vector<int>& rank,
                                     const CellGrid& grid, int depth, int threads) {
    const int n = static_cast<int>(points.size());
    std::vector<std::uint64_t> keys(n);
    forEachRange(n, kPointsPerBlock, threads, [&](int begin, int end) {
        for (int p = begin; p < end; ++p) keys[p] = grid.key(points[p], depth);
    });
    const int numBlocks = (n + kPointsPerBlock - 1) / kPointsPerBlock;
    // A map for each worker lets the blocks fill them without locks.
    std::vector<std::unordered_map<std::uint64_t, int>> best(blockWorkers(numBlocks, threads));
    auto keep = [&](std::unordered_map<std::uint64_t, int>& cells, std::uint64_t key, int p) {
        auto [it, inserted] = cells.try_emplace(key, p);
        // Ranks are a permutation, so two points never tie and the winner is unique.
        if (!inserted && rank[p] < rank[it->second]) it->second = p;
    };
    forEachBlock(numBlocks, threads, [&](int b, int worker) {
        for (int p = b * kPointsPerBlock; p < std::min(n, (b + 1) * kPointsPerBlock); ++p) keep(best[worker], keys[p], p);
    });
    for (std::size_t w = 1; w < best.size(); ++w)
        for (const auto& [key, p] : best[w]) keep(best[0], key, p);
    std::vector<int> representative(n);
    forEachRange(n, kPointsPerBlock, threads, [&](int begin, int end) {
        // The merged map is only read here, so threads can share it, and the lookup succeeds
        // because each point's key was entered above.
        for (int p = begin; p < end; ++p) representative[p] = best[0].find(keys[p])->second;
    });
    return representative;
}

// Every point is a leaf of the last level: each ancestor's sphere widens to
// it. Each thread widens its own copy of the radii; the largest wins.
void widenRadii(const std::vector<Vec3d>& points, const std::vector<int>& nodeOfPoint, int threads,
                std::vector<TreeNode>& nodes) {
    const int n = static_cast<int>(points.size());
    const int numBlocks = (n + kPointsPerBlock - 1) / kPointsPerBlock;
    std::vector<std::vector<double>> radius(blockWorkers(numBlocks, threads), std::vector<double>(nodes.size(), 0.0));
    forEachBlock(numBlocks, threads, [&](int b, int worker) {
        std::vector<double>& own = radius[worker];
        // The climb starts at the point's leaf and ends after the root, whose parent is -1.
        for (int p = b * kPointsPerBlock; p < std::min(n, (b + 1) * kPointsPerBlock); ++p)
            for (int node = nodeOfPoint[p]; node >= 0; node = nodes[node].parent)
                own[node] = std::max(own[node], norm(points[p] - points[nodes[node].centerPoint]));
    });
    for (std::size_t node = 0; node < nodes.size(); ++node)
        for (const std::vector<double>& own : radius) nodes[node].restRadius = std::max(nodes[node].restRadius, own[node]);
}
}  // namespace

NestedPointTree buildNestedPointTree(const std::vector<Vec3d>& points, double totalSurfaceArea, int threads) {
    const int n = static_cast<int>(points.size());
    NestedPointTree tree;
    tree.numPoints = n;
    tree.totalSurfaceArea = totalSurfaceArea;
    std::vector<int> rank(n);
    std::iota(rank.begin(), rank.end(), 0);
    // The fixed seed repeats the same ranks from run to run with a given standard library. The
    // lowest-ranked point of a cell is also the lowest of the smaller cell it falls in, so it is
    // chosen again one depth down.
    std::shuffle(rank.begin(), rank.end(), std::mt19937(12345));
    const CellGrid grid = boundingCells(points);

    // representativeAt[l][p]: the level-l point above point p.
    std::vector<std::vector<int>> representativeAt;
    int previousCount = 0;
    for (int depth = 0; depth <= kMaxDepth; ++depth) {
        // Once more than half the points are in a level, the next takes them all: with n = 10, a
        // level of 6 is followed by one of 10. The depth limit does the same for points that no
        // grid separates, such as duplicates.
        bool last = depth == kMaxDepth || previousCount * 2 > n;
        std::vector<int> rep(n);
        if (last)
            std::iota(rep.begin(), rep.end(), 0);
        else
            rep = cellRepresentatives(points, rank, grid, depth, threads);
        int count = 0;
        // A point is a member of the level exactly when it represents itself.
        for (int p = 0; p < n; ++p) count += rep[p] == p;
        // Levels are numbered by the grids that added points, so a level's number can be smaller
        // than its depth.
        if (count > previousCount) {  // a level that adds nothing is skipped
            representativeAt.push_back(std::move(rep));
            previousCount = count;
        }
        if (count == n) break;
    }

    // Nodes level by level, grouped by parent, the parent's own point first.
    std::vector<int> nodeOfPoint(n, -1), parentNodeOfPoint(n, -1);
    for (int level = 0; level < static_cast<int>(representativeAt.size()); ++level) {
        const std::vector<int>& rep = representativeAt[level];
        std::vector<int> members;
        for (int p = 0; p < n; ++p)
            if (rep[p] == p) members.push_back(p);
        if (level > 0) {
            const std::vector<int>& above = representativeAt[level - 1];
            // nodeOfPoint still holds the nodes of the level above here. All parents must be
            // looked up before the loop below overwrites those entries with this level's nodes.
            for (int p : members) parentNodeOfPoint[p] = nodeOfPoint[above[p]];
            std::stable_sort(members.begin(), members.end(), [&](int a, int b) {
                if (parentNodeOfPoint[a] != parentNodeOfPoint[b]) return parentNodeOfPoint[a] < parentNodeOfPoint[b];
                // True sorts before false, which puts the child on the parent's own point first.
                // The remaining ties keep the order of the point indices, as the sort is stable.
                return (a == above[a]) > (b == above[b]);
            });
        }
        for (int p : members) {
            TreeNode node;
            node.level = level;
            node.centerPoint = p;
            node.parent = level > 0 ? parentNodeOfPoint[p] : -1;
            nodeOfPoint[p] = static_cast<int>(tree.nodes.size());
            // Links are indices, not pointers, because the push_back below may move the nodes.
            if (node.parent >= 0) tree.nodes[node.parent].children.push_back(nodeOfPoint[p]);
            tree.nodes.push_back(std::move(node));
        }
        tree.nodesPerLevel.push_back(static_cast<int>(members.size()));
    }

    // The last level holds all points, so nodeOfPoint now gives each point's leaf.
    widenRadii(points, nodeOfPoint, threads, tree.nodes);
    return tree;
}

std::string writeTreeFile(const char* path, const NestedPointTree& tree) {
    FileHandle f(std::fopen(path, "wb"));
    if (!f) return std::string("cannot open ") + path + " for writing";
    bool ok = true;
    // Values go out field by field in the machine's byte order, without struct padding, and the
    // size written is that of the argument's type; hence the explicit 32-bit casts. After a
    // failure the remaining calls do nothing.
    auto put = [&](const auto& value) { ok = ok && std::fwrite(&value, sizeof value, 1, f.get()) == 1; };
    put(std::int32_t(tree.numPoints));
    put(std::int32_t(tree.nodesPerLevel.size()));
    put(std::int32_t(-1));
    put(tree.totalSurfaceArea);
    for (int count : tree.nodesPerLevel) put(std::int32_t(count));
    put(std::int32_t(tree.nodes.size()));
    for (const TreeNode& node : tree.nodes) {
        put(std::int32_t(node.level));
        put(std::int32_t(node.centerPoint));
        put(node.restRadius);
        // The literal is a double and fills eight bytes, as does the next; an integer 0 would
        // shift everything after it.
        put(0.0);
        put(0.0);
        put(std::int32_t(node.parent));
        put(std::int32_t(node.children.size()));
        for (int c : node.children) put(std::int32_t(c));
    }
    // Flushing here brings out errors of buffered data, such as a full disk, while they can still
    // be reported.
    if (!ok || std::fflush(f.get()) != 0) return std::string("cannot write ") + path;
    return {};
}
