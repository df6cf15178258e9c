// Generating the radius-correction file: per node n and mode j, the largest
// distance between U_j at n's centre and U_j at any centre of n's subtree.
// The subtree maximum is paid once here so the servo loop only sums.
//
// Walking every subtree would cost the sum of all subtree sizes, quadratic
// for a deep tree. Instead: a node's first child sits on the node's own
// point, so its maximum carries over whole; the other children's subtrees
// are one run of positions in depth-first order, searched for the farthest
// point through a balanced hierarchy of bounding boxes and spheres over the
// positions, starting from the farthest points the children found.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <vector>

#include "geometry/bdTree.h"
#include "io/outputFile.h"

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

// The points of a run of positions: their box, and the largest distance of
// any of them from the box's centre.
struct Box {
    double lo[3], hi[3];
    double radius;
};

// A farthest point found: its squared distance and its position.
struct Farthest {
    double squared = 0.0;
    int at = -1;
};

// One mode's displaced centres in depth-first order, under a complete
// binary hierarchy of runs with their boxes and spheres (node 1 the root,
// node i's children 2i and 2i + 1, leaves from `leaves` on; padding leaves
// are empty).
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
        // Every level holds each point once, so the radii cost a pass over
        // the points per level.
        for (int width = 1, first = leaves_; first >= 1; width *= 2, first /= 2)
            for (int i = first; i < 2 * first; ++i) {
                Box& b = boxes_[i];
                b.radius = 0.0;
                if (isEmpty(b)) continue;
                const double centre[3] = {0.5 * (b.lo[0] + b.hi[0]), 0.5 * (b.lo[1] + b.hi[1]),
                                          0.5 * (b.lo[2] + b.hi[2])};
                const std::size_t begin = static_cast<std::size_t>(i - first) * width;
                const std::size_t end = std::min(begin + width, count);
                for (std::size_t k = begin; k < end; ++k)
                    b.radius = std::max(b.radius, squaredDistance(centre, &points_[3 * k]));
                b.radius = std::sqrt(b.radius);
            }
    }

    // The squared distance from the point at position `from` to the point
    // at position `to`.
    double squaredDistance(int from, int to) const {
        return squaredDistance(&points_[3 * static_cast<std::size_t>(from)], &points_[3 * static_cast<std::size_t>(to)]);
    }

    // The farthest of the points at positions [begin, end) from the point
    // at position `from`, or `best` if none is farther. A `best` near the
    // answer lets the search skip most of the range.
    Farthest farthest(int from, int begin, int end, Farthest best) {
        const double* d = &points_[3 * static_cast<std::size_t>(from)];
        auto consider = [&](int k) {
            const double s = squaredDistance(d, &points_[3 * static_cast<std::size_t>(k)]);
            if (s > best.squared) best = {s, k};
        };
        // A short run is cheaper to scan than to search.
        if (end - begin <= kScanLength) {
            for (int k = begin; k < end; ++k) consider(k);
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
                consider(i - leaves_);
                continue;
            }
            // The nearer-bounded child first, so the farther one is searched
            // next and raises `best` early.
            const double b0 = bound(d, 2 * i), b1 = bound(d, 2 * i + 1);
            if (b0 > best.squared && b1 > best.squared) {
                const bool firstIsFarther = b0 >= b1;
                pending_.push_back(firstIsFarther ? 2 * i + 1 : 2 * i);
                pending_.push_back(firstIsFarther ? 2 * i : 2 * i + 1);
            } else if (b0 > best.squared) {
                pending_.push_back(2 * i);
            } else if (b1 > best.squared) {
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

    static bool isEmpty(const Box& b) { return b.lo[0] > b.hi[0]; }

    // Squared, no point of the run is farther from d than the box's
    // farthest corner (rounding is monotone, so this holds in floating
    // point too), nor than the far side of the sphere about the box's
    // centre (widened for the rounding of its centre and radius); an empty
    // run bounds nothing.
    double bound(const double* d, int i) const {
        const Box& b = boxes_[i];
        if (isEmpty(b)) return -1.0;
        double corner = 0.0, centre = 0.0;
        for (int a = 0; a < 3; ++a) {
            const double e = std::max(std::fabs(b.lo[a] - d[a]), std::fabs(b.hi[a] - d[a]));
            corner += e * e;
            const double c = 0.5 * (b.lo[a] + b.hi[a]) - d[a];
            centre += c * c;
        }
        const double far = (std::sqrt(centre) + b.radius) * (1.0 + 1e-12);
        return std::min(corner, far * far);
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
        std::vector<Farthest> found(count);  // per node, for this mode
        for (int j = 0; j < r; ++j) {
            search.build(U + static_cast<std::size_t>(j) * numRows, order, nodes_);
            // Children before their parent: positions from the back.
            for (int k = count - 1; k >= 0; --k) {
                const int n = order.nodeAt[k];
                const std::vector<int>& children = nodes_[n].children;
                Farthest best{0.0, k};
                if (!children.empty()) {
                    // The first child's answer holds for this node's point;
                    // the points the other children found start the search
                    // of their subtrees near its answer.
                    best = found[children[0]];
                    for (std::size_t c = 1; c < children.size(); ++c) {
                        const int at = found[children[c]].at;
                        const double s = search.squaredDistance(k, at);
                        if (s > best.squared) best = {s, at};
                    }
                    const int others = children.size() > 1 ? order.first[children[1]] : k + order.size[n];
                    best = search.farthest(k, others, k + order.size[n], best);
                }
                found[n] = best;
                coefficients[static_cast<std::size_t>(n) * r + j] = static_cast<float>(std::sqrt(best.squared));
            }
        }
    }
    // Through a temporary: a half-written file would be loaded next time.
    AtomicOutputFile out(path);
    std::FILE* file = out.file();
    const std::int32_t header[2] = {r, count};
    bool ok = file && std::fwrite(header, sizeof header, 1, file) == 1;
    // A rigid object's file is the header alone.
    if (ok && !coefficients.empty())
        ok = std::fwrite(coefficients.data(), sizeof(float), coefficients.size(), file) == coefficients.size();
    ok = ok && out.commit();
    if (!ok)
        std::printf("Error: could not write the radius correction file %s.\n", path);
    return ok ? 0 : 1;
}
