// Generating the radius-correction file: per node n and mode j, the largest
// distance between U_j at n's centre and U_j at any centre of n's subtree.
// The subtree maximum is paid once here so the servo loop only sums.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "geometry/bdTree.h"

namespace {

// maxima[j] = max over the subtree of n of |U_j(centre(m)) - U_j(centre(n))|.
void subtreeMaxima(const std::vector<BDTreeNode>& nodes, int n, const double* U, int numRows, int r,
                   std::vector<int>& stack, std::vector<double>& maxima) {
    maxima.assign(r, 0.0);
    const std::size_t rows = static_cast<std::size_t>(numRows);
    const std::size_t base = 3 * static_cast<std::size_t>(nodes[n].centerPoint);
    stack.assign(1, n);
    while (!stack.empty()) {
        const BDTreeNode& m = nodes[stack.back()];
        stack.pop_back();
        stack.insert(stack.end(), m.children.begin(), m.children.end());
        const std::size_t other = 3 * static_cast<std::size_t>(m.centerPoint);
        for (int j = 0; j < r; ++j) {
            const double* column = U + j * rows;
            const double dx = column[other] - column[base];
            const double dy = column[other + 1] - column[base + 1];
            const double dz = column[other + 2] - column[base + 2];
            maxima[j] = std::fmax(maxima[j], std::sqrt(dx * dx + dy * dy + dz * dz));
        }
    }
}

}  // namespace

int BDTree::writeRadiusCoefficients(const double* U, int numRows, int r, const char* path) const {
    // In 64 bits: a tree may claim more points than 3 * numPoints fits an int.
    if (r < 0 || (r > 0 && (U == nullptr || numRows != 3 * static_cast<std::int64_t>(numPoints_)))) {
        std::printf("Error: the point-shell modal matrix (%d x %d) does not fit the %d points of the tree.\n", numRows,
                    r, numPoints_);
        return 1;
    }
    std::FILE* file = std::fopen(path, "wb");
    if (!file) {
        std::printf("Error: could not write the radius correction file %s.\n", path);
        return 1;
    }
    const std::int32_t header[2] = {r, static_cast<std::int32_t>(nodes_.size())};
    bool ok = std::fwrite(header, sizeof header, 1, file) == 1;
    std::vector<int> stack;
    std::vector<double> maxima;
    std::vector<float> row(r);
    for (int n = 0; ok && n < static_cast<int>(nodes_.size()); ++n) {
        subtreeMaxima(nodes_, n, U, numRows, r, stack, maxima);
        for (int j = 0; j < r; ++j)
            row[j] = static_cast<float>(maxima[j]);
        // A rigid object's file is the header alone (and its empty row has no storage to write from).
        ok = r == 0 || std::fwrite(row.data(), sizeof(float), r, file) == static_cast<std::size_t>(r);
    }
    ok = std::fclose(file) == 0 && ok;
    if (!ok)
        std::printf("Error: could not write the radius correction file %s.\n", path);
    return ok ? 0 : 1;
}
