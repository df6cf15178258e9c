#pragma once
// Per BD-Tree node and mode, how fast the node's sphere can grow with the
// reduced coordinates: R(n, q) = restRadius(n) + sum_j c(n, j) |q_j|.
// Node-major floats, so one node's r coefficients are contiguous.

#include <cstddef>
#include <vector>

class BDTreeRadiusCoefficients {
public:
    // Reads the radius-correction file and prints its report. Throws 1 when
    // it cannot be opened, 2 when r < 0, 3 when numNodes is not positive,
    // 4 when the file is cut short or longer than its header announces and
    // 6 when a coefficient is negative or not finite.
    void load(const char* path);

    // sum_j coefficient(n, j) * w[j] over j < r, in single precision and in
    // order of j (the rounding the traversal's bounds were tuned with). n is
    // a node of the tree the file belongs to; w holds r weights. Runs in the
    // servo tick.
    float weightedSum(int n, const float* w) const {
        const float* c = coefficients_.data() + static_cast<std::size_t>(n) * r_;
        float sum = 0.0f;
        for (int j = 0; j < r_; ++j)
            sum += c[j] * w[j];
        return sum;
    }

    int r() const { return r_; }
    int numNodes() const { return numNodes_; }
    const float* coefficients() const { return coefficients_.data(); }

private:
    int r_ = 0;
    int numNodes_ = 0;
    std::vector<float> coefficients_;
};
