#pragma once
// A modal matrix U (3N x r, double, column-major): the columns are the
// deformation modes of a mesh with N vertices.

#include <vector>

class ModalMatrix {
public:
    // Copies the 3N*r doubles of U (column-major).
    ModalMatrix(int numVertices, int numModes, const double* U);

    int numVertices() const { return numVertices_; }
    int numModes() const { return numModes_; }
    const double* data() const { return U_.data(); }

    // u = U q; q has r entries, u has 3N.
    void assemble(const double* q, double* u) const;
    // (x, y, z) += U_v q for the single vertex v.
    void addVertexDisplacement(int v, const double* q, double& x, double& y, double& z) const;

private:
    int numVertices_;
    int numModes_;
    std::vector<double> U_;
};
