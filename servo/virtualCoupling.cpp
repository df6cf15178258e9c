/*
 * Computes one step of the object from a linear system: contact plus spring stiffness on the left,
 * the negated sum of contact and spring loads on the right. couplingStep builds it with three or
 * six unknowns. Without saturation it is solved directly; with saturation singularValueSolve finds
 * how many directions are stiff enough to invert and lets the others follow the handle. The rank
 * and the decomposition's start pass from one call to the next, so the result depends on earlier
 * ticks. Damping and the step limits come last.
 */
#include "servo/virtualCoupling.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "reduced/lapack.h"
#include "servo/virtualCouplingSvd.h"

namespace {

float norm3(const float v[3]) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// Shortens a vector without turning it and leaves one within the limit untouched. With a limit of
// 1, (3, 4, 0) has length 5 and becomes (0.6, 0.8, 0).
void scaleTo(float* v, float maxLength) {
    const float length = norm3(v);
    if (length > maxLength) {
        const float s = maxLength / length;
        for (int a = 0; a < 3; ++a) v[a] *= s;
    }
}

float determinant3(const float m[9]) {
    return m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
           m[2] * (m[3] * m[7] - m[4] * m[6]);
}

// Cramer's rule on a row-major 3x3 matrix; no singularity test (the matrix
// is negative definite without saturation).
void cramer(const float m[9], const float b[3], float x[3]) {
    const float det = determinant3(m);
    for (int c = 0; c < 3; ++c) {
        float mc[9];
        // Replaces column c of m by b: k % 3 is the column and k / 3 the row of a row-major entry.
        for (int k = 0; k < 9; ++k) mc[k] = (k % 3 == c) ? b[k / 3] : m[k];
        x[c] = determinant3(mc) / det;
    }
}

void solveLU6(float a[36], float b[6]) {
    const int n = 6, nrhs = 1;
    int pivots[6], info = 0;
    // sgesv_ works in place: a is overwritten by its LU factors and b by the solution. A positive
    // info reports an exactly zero pivot.
    sgesv_(&n, &nrhs, a, &n, pivots, b, &n, &info);
    if (info != 0) {
        std::printf("Error: lapack solver failed to converge. Solver exit code: %d\n", info);
        std::exit(1);
    }
}

void printRankMessages(int n, int rank, int previousRank) {
    if (n == 3) {
        if (rank < 3)
            std::printf("Degenerate virtual coupling system matrix rank encountered: %d . Invoking degenerate rank "
                        "handling.\n",
                        rank);
        else if (previousRank < 3)
            std::printf("Full rank (3) detected (end of degeneracy).\n");
    } else {
        // Prints on each call while rank is missing, but reports full rank just once, on the call
        // that regains it.
        if (rank < 6)
            std::printf("Virtual coupling rank is degenerate: %d; invoking degenerate rank handling.\n", rank);
        else if (previousRank < 6)
            std::printf("Full rank (6) detected (end of degeneracy).\n");
    }
}

// The 6x6 system (column-major) and right-hand side with rotations.
void assemble6(const CouplingConfig& c, const ContactResult& contact, const float kxx[9], const float bx[3],
               const Quaternion& qErr, float A[36], float b[6]) {
    const float h = 0.5f * c.couplingTorqueStiffness;
    const float vx = qErr.x, vy = qErr.y, vz = qErr.z, w = qErr.w;
    const float rotationSpring[9] = {w, -vz, vy, vz, w, -vx, -vy, vx, w};  // w I + [v]x
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            A[i + 6 * j] = kxx[3 * i + j];
            A[i + 6 * (j + 3)] = contact.stiffnessXTheta[3 * i + j];
            A[i + 3 + 6 * j] = contact.stiffnessThetaX[3 * i + j];
            // The spring torque is -couplingTorqueStiffness * v, with v the vector part of qErr. A
            // small rotation changes v by half its size, hence the factor h.
            A[i + 3 + 6 * (j + 3)] = contact.stiffnessThetaTheta[3 * i + j] - h * rotationSpring[3 * i + j];
        }
    const float v[3] = {vx, vy, vz};
    for (int a = 0; a < 3; ++a) {
        b[a] = bx[a];
        b[3 + a] = -contact.torque[a] + c.couplingTorqueStiffness * v[a];
    }
}

// (Δ, -θ a): the rotation that takes the object onto the handle.
void nullTarget6(const float delta[3], const Quaternion& qErr, float target[6]) {
    const float w = qErr.w;
    // Rounding can push w to 1 or beyond, where acos would return NaN, so the angle is then taken
    // as 0. For w = 0.5, theta is 2 * acos(0.5), about 2.094 rad or 120 degrees.
    const float theta = (w > -1.0f && w < 1.0f) ? 2.0f * std::acos(w) : 0.0f;
    const float v[3] = {qErr.x, qErr.y, qErr.z};
    const float length = norm3(v);
    for (int a = 0; a < 3; ++a) {
        target[a] = delta[a];
        // Dividing by the length makes v a unit axis; with no rotation there is no axis, and the
        // target is zero.
        target[3 + a] = length == 0.0f ? 0.0f : -theta * v[a] / length;
    }
}

}  // namespace

void couplingSpring(const CouplingConfig& c, const float delta[3], float force[3], float stiffness[9]) {
    const float k = c.couplingStiffness;
    const float length = norm3(delta);
    for (int i = 0; i < 9; ++i) stiffness[i] = 0.0f;
    if (!c.saturation || length <= c.saturationDistance) {
        for (int a = 0; a < 3; ++a) {
            force[a] = k * delta[a];
            // Index 4 * a is the diagonal. The sign is negative because delta shrinks as the
            // object moves towards the device.
            stiffness[4 * a] = -k;
        }
        return;
    }
    const float S = c.maxCouplingForce;
    // E is 1 at the saturation distance and decays to 0 beyond it, so the force grows from S / 2
    // towards S. With k = 1, a saturation distance of 2 and S = 4, a stretch of 4 gives E =
    // exp(-1) = 0.368 and m = 3.26. The force joins the linear part without a jump only if k *
    // saturationDistance equals S / 2, as it does here.
    const float E = std::exp(2.0f * k * (c.saturationDistance - length) / S);
    const float m = S * (1.0f - 0.5f * E);
    float u[3];
    for (int a = 0; a < 3; ++a) {
        u[a] = delta[a] / length;
        force[a] = m * u[a];
    }
    // Along u the m / length terms cancel and leave -k * E, the slope of the saturating force;
    // across u the stiffness is -m / length.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            stiffness[3 * i + j] = (i == j ? -m / length : 0.0f) + (m / length - k * E) * u[i] * u[j];
}

int couplingRank(int n, const double* sigma, float tau, int previousRank) {
    int rank = 0;
    for (int i = 0; i < n; ++i) {
        // With tau = 1 and sigma = (5, 0.5, 0.05), a previous rank of 3 gives 2, as 0.5 passes the
        // lowered threshold of 0.1; a previous rank of 1 gives 1, as 0.5 must then reach 1.
        // Stopping at the first failure relies on sigma being in decreasing order.
        const float threshold = i < previousRank ? tau * 0.1f : tau;
        if (sigma[i] < threshold) break;
        ++rank;
    }
    return rank;
}

void rankLimitedStep(int n, int rank, const double* sigma, const double* U, const double* V, const float* b,
                     const float* nullTarget, float* x) {
    auto v = [&](int i, int k) { return V[n * i + k]; };  // component k of v_i
    auto u = [&](int i, int k) { return U[n * i + k]; };  // component k of u_i
    double z[6] = {}, step[6] = {};
    // Projects b onto the first rank right singular vectors, so load along the dropped directions
    // does not enter the solve.
    for (int j = 0; j < rank; ++j) {
        double vb = 0.0;
        for (int k = 0; k < n; ++k) vb += v(j, k) * b[k];
        for (int k = 0; k < n; ++k) z[k] += v(j, k) * vb;
    }
    for (int i = 0; i < n; ++i) {
        double c = 0.0;
        // Only kept directions are divided by their singular value; the rest would blow up on a
        // value near zero, so they take their component of nullTarget instead.
        if (i < rank) {
            for (int k = 0; k < n; ++k) c += u(i, k) * z[k];
            c /= sigma[i];
        } else {
            for (int k = 0; k < n; ++k) c += v(i, k) * nullTarget[k];
        }
        for (int k = 0; k < n; ++k) step[k] += v(i, k) * c;
    }
    for (int k = 0; k < n; ++k) x[k] = static_cast<float>(step[k]);
}

int singularValueSolve(int n, const float* a, const float* b, const float* nullTarget, float tau, int previousRank,
                       CouplingSvdStart& start, float* x) {
    // Full rank needs the smallest singular value at a tenth of tau when it
    // was full rank already. After a tick that lost rank the system most
    // often still lacks it, so the shortcut's test is not tried first; the
    // decomposition finds full rank just as well.
    int rank = n;
    if (previousRank < n || !solveAboveThreshold(n, a, b, tau * 0.1f, x)) {
        double sigma[6], U[36], V[36];
        const int info = couplingSvd(n, a, start, sigma, U, V);
        if (info != 0) {
            std::printf("Error: svd solver exited with a non-zero code: %d\n", info);
            std::exit(1);
        }
        // Rank n can come out here too: after a loss, each direction beyond the previous rank has
        // to reach the full tau.
        rank = couplingRank(n, sigma, tau, previousRank);
        rankLimitedStep(n, rank, sigma, U, V, b, nullTarget, x);
    }
    printRankMessages(n, rank, previousRank);
    return rank;
}

void couplingStep(const CouplingConfig& c, const ContactResult& contact, const float delta[3],
                  const Quaternion& qErr, std::atomic<int>& couplingDOFs, CouplingSvdStart& svdStart, float x[6]) {
    float spring[3], kxx[9];
    couplingSpring(c, delta, spring, kxx);
    float bx[3];
    for (int k = 0; k < 9; ++k) kxx[k] += contact.stiffnessXX[k];
    for (int a = 0; a < 3; ++a) bx[a] = -(contact.force[a] + spring[a]);
    // The threshold scales with the spring: a stiffness of 500 gives tau = 0.5, and a direction
    // already held is dropped below 0.05.
    const float tau = c.couplingStiffness * 0.001f;
    const int previousRank = couplingDOFs.load(std::memory_order_relaxed);
    // With three degrees of freedom the solvers write only x[0] to x[2], so the rotation stays
    // zero from here.
    for (int k = 0; k < 6; ++k) x[k] = 0.0f;
    if (!c.rotational) {
        if (!c.saturation) {
            cramer(kxx, bx, x);
        } else {
            float A[9];
            // Reorders the row-major sum into the column-major layout singularValueSolve expects.
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) A[i + 3 * j] = kxx[3 * i + j];
            const int rank = singularValueSolve(3, A, bx, delta, tau, previousRank, svdStart, x);
            couplingDOFs.store(rank, std::memory_order_relaxed);
        }
    } else {
        float A[36], b[6];
        assemble6(c, contact, kxx, bx, qErr, A, b);
        if (!c.saturation) {
            solveLU6(A, b);
            for (int k = 0; k < 6; ++k) x[k] = b[k];
        } else {
            float target[6];
            nullTarget6(delta, qErr, target);
            const int rank = singularValueSolve(6, A, b, target, tau, previousRank, svdStart, x);
            couplingDOFs.store(rank, std::memory_order_relaxed);
        }
    }
    // Damping applies only in contact; a staticDamping of 0.2 keeps 0.8 of the step.
    if (contact.pointsInContact > 0)
        for (int k = 0; k < 6; ++k) x[k] *= 1.0f - c.staticDamping;
    // The limits act on the damped step, and translation and rotation are limited separately, so
    // shortening one leaves the other as it is.
    scaleTo(x, c.maxStepDisplacement);
    if (c.rotational) scaleTo(x + 3, c.maxStepAngle);
}
