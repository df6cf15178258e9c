// Generating the radius-correction file: per node n and mode j, the largest
// distance between U_j at n's centre and U_j at any centre of n's subtree.
// The subtree maximum is paid once here so the servo loop only sums.
//
// Walking every subtree would cost the sum of all subtree sizes, quadratic
// for a deep tree. Instead: a node's first child sits on the node's own
// point, so its maximum carries over whole; the other children's subtrees
// are one run of positions in depth-first order, searched for the farthest
// point through a balanced hierarchy of bounding boxes over the positions.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <vector>

#include "geometry/bdTree.h"

namespace {

// Positions in depth-first order (a node, then each child's subtree in the
// stored order): node n's subtree is [first[n], first[n] + size[n]).
struct DepthFirstOrder {
    std::vector<int> nodeAt, first, size;
};

DepthFirstOrder depthFirstOrder(const std::vector<BDTreeNode>& nodes) {
    DepthFirstOrder o;
    const int count = static_cast<int>(nodes.size());
    o.first.assign(count, 0);
    o.size.assign(count, 1);
    std::vector<int> stack{0};
    while (!stack.empty()) {
        const int n = stack.back();
        stack.pop_back();
        o.first[n] = static_cast<int>(o.nodeAt.size());
        o.nodeAt.push_back(n);
        for (auto c = nodes[n].children.rbegin(); c != nodes[n].children.rend(); ++c) stack.push_back(*c);
    }
    // Children come after their parent in this order, so sizes add up from the back.
    for (int k = static_cast<int>(o.nodeAt.size()) - 1; k > 0; --k) {
        const int n = o.nodeAt[k];
        o.size[nodes[n].parent] += o.size[n];
    }
    return o;
}

struct Box {
    double lo[3], hi[3];
};

// One mode's displaced centres in depth-first order, under a complete binary
// hierarchy of boxes (node 1 the root, node i's children 2i and 2i + 1,
// leaves from `leaves` on; padding leaves are empty boxes).
class FarthestInRange {
public:
    explicit FarthestInRange(int count) : leaves_(1) {
        while (leaves_ < count) leaves_ *= 2;
        boxes_.resize(2 * static_cast<std::size_t>(leaves_));
        points_.resize(3 * static_cast<std::size_t>(count));
    }

    // points[3k..3k+2] = U_j at the centre of the node at position k.
    void build(const double* column, const DepthFirstOrder& order, const std::vector<BDTreeNode>& nodes) {
        const double inf = std::numeric_limits<double>::infinity();
        const std::size_t count = order.nodeAt.size();
        for (std::size_t k = 0; k < static_cast<std::size_t>(leaves_); ++k) {
            Box& b = boxes_[leaves_ + k];
            for (int a = 0; a < 3; ++a) {
                if (k < count) {
                    const double x = column[3 * static_cast<std::size_t>(nodes[order.nodeAt[k]].centerPoint) + a];
                    points_[3 * k + a] = x;
                    b.lo[a] = b.hi[a] = x;
                } else {
                    b.lo[a] = inf;
                    b.hi[a] = -inf;
                }
            }
        }
        for (int i = leaves_ - 1; i >= 1; --i)
            for (int a = 0; a < 3; ++a) {
                boxes_[i].lo[a] = std::min(boxes_[2 * i].lo[a], boxes_[2 * i + 1].lo[a]);
                boxes_[i].hi[a] = std::max(boxes_[2 * i].hi[a], boxes_[2 * i + 1].hi[a]);
            }
    }

    // The largest squared distance from the point at position `from` to
    // the points at positions [begin, end), or `best` if that is larger.
    double farthestSquared(int from, int begin, int end, double best) {
        const double* d = &points_[3 * static_cast<std::size_t>(from)];
        // A short run is cheaper to scan than to search.
        if (end - begin <= kScanLength) {
            for (int k = begin; k < end; ++k)
                best = std::max(best, squaredDistance(d, &points_[3 * static_cast<std::size_t>(k)]));
            return best;
        }
        pending_.clear();
        for (int l = begin + leaves_, r = end + leaves_; l < r; l /= 2, r /= 2) {
            if (l & 1) pending_.push_back(l++);
            if (r & 1) pending_.push_back(--r);
        }
        while (!pending_.empty()) {
            const int i = pending_.back();
            pending_.pop_back();
            if (i >= leaves_) {
                best = std::max(best, squaredDistance(d, &points_[3 * static_cast<std::size_t>(i - leaves_)]));
                continue;
            }
            // The nearer-bounded child first, so the farther one is searched
            // next and raises `best` early.
            const double b0 = bound(d, 2 * i), b1 = bound(d, 2 * i + 1);
            if (b0 > best && b1 > best) {
                const bool firstIsFarther = b0 >= b1;
                pending_.push_back(firstIsFarther ? 2 * i + 1 : 2 * i);
                pending_.push_back(firstIsFarther ? 2 * i : 2 * i + 1);
            } else if (b0 > best) {
                pending_.push_back(2 * i);
            } else if (b1 > best) {
                pending_.push_back(2 * i + 1);
            }
        }
        return best;
    }

private:
    static constexpr int kScanLength = 64;

    static double squaredDistance(const double* d, const double* p) {
        const double dx = p[0] - d[0], dy = p[1] - d[1], dz = p[2] - d[2];
        return dx * dx + dy * dy + dz * dz;
    }

    // No point of the box is farther from d than its farthest corner
    // (rounding is monotone, so this holds in floating point too); an empty
    // box bounds nothing.
    double bound(const double* d, int i) const {
        const Box& b = boxes_[i];
        if (b.lo[0] > b.hi[0]) return -1.0;
        double s = 0.0;
        for (int a = 0; a < 3; ++a) {
            const double e = std::max(std::fabs(b.lo[a] - d[a]), std::fabs(b.hi[a] - d[a]));
            s += e * e;
        }
        return s;
    }

    int leaves_;
    std::vector<Box> boxes_;
    std::vector<double> points_;
    std::vector<int> pending_;
};

}  // namespace

int BDTree::writeRadiusCoefficients(const double* U, int numRows, int r, const char* path) const {
    // In 64 bits: a tree may claim more points than 3 * numPoints fits an int.
    if (r < 0 || (r > 0 && (U == nullptr || numRows != 3 * static_cast<std::int64_t>(numPoints_)))) {
        std::printf("Error: the point-shell modal matrix (%d x %d) does not fit the %d points of the tree.\n", numRows,
                    r, numPoints_);
        return 1;
    }
    const int count = static_cast<int>(nodes_.size());
    std::vector<float> coefficients(static_cast<std::size_t>(count) * r);
    if (r > 0) {
        const DepthFirstOrder order = depthFirstOrder(nodes_);
        FarthestInRange search(count);
        std::vector<double> squared(count);  // this mode's maxima, squared
        for (int j = 0; j < r; ++j) {
            search.build(U + static_cast<std::size_t>(j) * numRows, order, nodes_);
            // Children before their parent: positions from the back.
            for (int k = count - 1; k >= 0; --k) {
                const int n = order.nodeAt[k];
                const std::vector<int>& children = nodes_[n].children;
                if (children.empty()) {
                    squared[n] = 0.0;
                } else {
                    const int others = children.size() > 1 ? order.first[children[1]] : k + order.size[n];
                    squared[n] = search.farthestSquared(k, others, k + order.size[n], squared[children[0]]);
                }
                coefficients[static_cast<std::size_t>(n) * r + j] = static_cast<float>(std::sqrt(squared[n]));
            }
        }
    }
    std::FILE* file = std::fopen(path, "wb");
    if (!file) {
        std::printf("Error: could not write the radius correction file %s.\n", path);
        return 1;
    }
    const std::int32_t header[2] = {r, count};
    bool ok = std::fwrite(header, sizeof header, 1, file) == 1;
    // A rigid object's file is the header alone.
    if (ok && !coefficients.empty())
        ok = std::fwrite(coefficients.data(), sizeof(float), coefficients.size(), file) == coefficients.size();
    ok = std::fclose(file) == 0 && ok;
    if (!ok)
        std::printf("Error: could not write the radius correction file %s.\n", path);
    return ok ? 0 : 1;
}
