#pragma once
// The servo loop's form of a modal matrix: single precision, one row of R
// floats per vertex coordinate (R = modes rounded up to a multiple of 4, the
// padding zero), every row 16-byte aligned, so a vertex costs three aligned
// 4-wide dot products.
//
// Reduced vectors passed in hold R floats, are 16-byte aligned and keep the
// entries r..R-1 at zero.

#include <cstddef>
#include <vector>

// The Euclidean norm of x[0..n-1], rounded up to a float.
float euclideanNormBound(const float* x, int n);

class PaddedModalMatrix {
public:
    // U: column-major 3N x r floats (as read from a matrix file); the caller
    // keeps it. r = 0 with a null U gives an all-zero matrix.
    PaddedModalMatrix(int numVertices, int numModes, const float* U);
    ~PaddedModalMatrix();
    PaddedModalMatrix(const PaddedModalMatrix&) = delete;
    PaddedModalMatrix& operator=(const PaddedModalMatrix&) = delete;

    static int paddedLength(int numModes) { return 4 * ((numModes - 1) / 4) + 4; }

    int numVertices() const { return numVertices_; }
    int numModes() const { return numModes_; }
    int rowLength() const { return rowLength_; }
    const float* row(int i) const { return data_ + static_cast<std::size_t>(i) * rowLength_; }
    const float* data() const { return data_; }
    // An upper bound of the Frobenius norm of U_v, so |U_v q| <= it * |q|:
    // how far vertex v can move for a given q without reading its rows.
    float vertexNormBound(int v) const { return vertexNorms_[static_cast<std::size_t>(v)]; }

    // out[0..2] = U_v q, out[3] = 0; q and out 16-byte aligned.
    void assembleVertex(int v, const float* q, float* out) const;
    // qf[j] += fx*U[3v][j] + fy*U[3v+1][j] + fz*U[3v+2][j] for all j < R.
    void projectVertexForce(int v, float fx, float fy, float fz, float* qf) const;
    // u = U q over all 3N rows.
    void assemble(const float* q, float* u) const;
    // u += U q.
    void assembleAdd(const float* q, float* u) const;

private:
    void multiply(const float* q, float* u, float beta) const;

    int numVertices_;
    int numModes_;
    int rowLength_;
    void* raw_;
    float* data_;
    std::vector<float> vertexNorms_;
};
