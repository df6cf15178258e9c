#pragma once
// The same-run peer of the reduced Newmark step: the step written plainly
// with Eigen, as one would without our tables. f(q) is three dense
// products with the polynomial's coefficients (the monomials of q built
// first), K(q) two with the stiffness polynomial's, and the system is solved
// by Eigen's Cholesky factorisation. Same scheme and settings as the
// scene's integrator (one Newton iteration, average acceleration).

#include "reduced/cubicPolynomialForces.h"
#include "reduced/polynomialIndex.h"
#include "reduced/stiffnessPolynomial.h"

#include <Eigen/Dense>

class EigenNewmarkStep {
public:
    using Matrix = Eigen::MatrixXd;
    using RowMajor = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;
    using Vector = Eigen::VectorXd;

    EigenNewmarkStep(const CubicPolynomialForces& cubic, const StiffnessPolynomial& stiffness,
                     double h, double dampingMass, double dampingStiffness, double scaling)
        : r_(cubic.r()), nQ_(numPairs(r_)), nC_(numTriples(r_)),
          A_(Eigen::Map<const RowMajor>(cubic.linear().data(), r_, r_)),
          B_(Eigen::Map<const RowMajor>(cubic.quadratic().data(), r_, nQ_)),
          C_(Eigen::Map<const RowMajor>(cubic.cubic().data(), r_, nC_)),
          K0_(Eigen::Map<const Vector>(stiffness.constantTerms().data(), nQ_)),
          K1_(Eigen::Map<const RowMajor>(stiffness.linearTerms().data(), nQ_, r_)),
          K2_(Eigen::Map<const RowMajor>(stiffness.quadraticTerms().data(), nQ_, nQ_)),
          M_(Matrix::Identity(r_, r_)), dampingMass_(dampingMass), dampingStiffness_(dampingStiffness),
          scaling_(scaling), a1_(4 / (h * h)), a2_(4 / h), a4_(2 / h),
          q_(Vector::Zero(r_)), v_(Vector::Zero(r_)), acc_(Vector::Zero(r_)), s_(nQ_), t_(nC_),
          f_(r_), packed_(nQ_), K_(r_, r_), C_damp_(r_, r_), system_(r_, r_), residual_(r_),
          llt_(r_) {}

    // One step under the external force `fext`.
    void step(const Vector& fext) {
        const Vector qPrev = q_, vPrev = v_, aPrev = acc_;
        // Predictor from the previous state (q = qPrev): alpha3 = 1, alpha5 = -1,
        // alpha6 = 0 for beta = 1/4, gamma = 1/2.
        acc_ = -a2_ * vPrev - aPrev;
        v_ = -vPrev;
        monomials();
        f_.noalias() = A_ * q_ + B_ * s_ + C_ * t_;
        packed_ = K0_;
        packed_.noalias() += K1_ * q_ + K2_ * s_;
        for (int i = 0, e = 0; i < r_; i++)
            for (int j = i; j < r_; j++, e++) K_(i, j) = K_(j, i) = packed_[e];
        f_ *= scaling_;
        K_ *= scaling_;
        C_damp_ = dampingMass_ * M_ + dampingStiffness_ * K_;
        system_ = K_ + a4_ * C_damp_ + a1_ * M_;
        residual_ = -(M_ * acc_ + C_damp_ * v_ + f_ - fext);
        llt_.compute(system_);
        q_ += llt_.solve(residual_);
        const Vector dq = q_ - qPrev;
        acc_ = a1_ * dq - a2_ * vPrev - aPrev;
        v_ = a4_ * dq - vPrev;
    }

    const Vector& q() const { return q_; }

private:
    // s: the pair products q_a q_b; t: the triple products q_a q_b q_c.
    void monomials() {
        double* s = s_.data();
        double* t = t_.data();
        for (int a = 0; a < r_; a++)
            for (int b = a; b < r_; b++) {
                *s++ = q_[a] * q_[b];
                for (int c = b; c < r_; c++) *t++ = q_[a] * q_[b] * q_[c];
            }
    }

    int r_, nQ_, nC_;
    RowMajor A_, B_, C_;
    Vector K0_;
    RowMajor K1_, K2_;
    Matrix M_;
    double dampingMass_, dampingStiffness_, scaling_, a1_, a2_, a4_;
    Vector q_, v_, acc_, s_, t_, f_, packed_;
    Matrix K_, C_damp_, system_;
    Vector residual_;
    Eigen::LLT<Matrix> llt_;
};
