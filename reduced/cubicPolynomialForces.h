#pragma once
// The reduced internal force f(q): r components, each a cubic polynomial in
// the r reduced coordinates, with coefficients precomputed offline.
//
// f_l(q) = sum_m A[l][m] q_m + sum_{a<=b} B[l][P(a,b)] q_a q_b
//        + sum_{a<=b<=c} C[l][T(a,b,c)] q_a q_b q_c
// (monomial order: polynomialIndex.h).

#include <vector>

class CubicPolynomialForces {
public:
    // Coefficients component-major: A r x r, B r x nQ, C r x nC, as in the file.
    CubicPolynomialForces(int r, std::vector<double> linear, std::vector<double> quadratic,
                          std::vector<double> cubic);

    // Reads a cubic polynomial file (int32 r, nL, nQ, nC, then the three
    // double blocks). A file that cannot be opened or is not a regular file,
    // whose counts disagree with r, that ends early or that holds a
    // coefficient that is not finite stops the program with status 1.
    static CubicPolynomialForces load(const char* path);

    int r() const { return r_; }
    int numQuadraticTerms() const { return nQ_; }
    int numCubicTerms() const { return nC_; }
    const std::vector<double>& linear() const { return linear_; }
    const std::vector<double>& quadratic() const { return quadratic_; }
    const std::vector<double>& cubic() const { return cubic_; }

    // f = f(q); q and f hold r doubles. Writes the object's scratch, so one
    // object is evaluated by one thread at a time.
    void evaluate(const double* q, double* f);

private:
    int r_;
    int nQ_;
    int nC_;
    std::vector<double> linear_;
    std::vector<double> quadratic_;
    std::vector<double> cubic_;
    std::vector<double> pairProducts_;
};
