#pragma once
// Three doubles: positions, normals and offsets of the geometry code, with
// the few operations the mesh algorithms need.

#include <cmath>

struct Vec3d {
    double x = 0.0, y = 0.0, z = 0.0;

    double& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
    double operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }

    Vec3d& operator+=(const Vec3d& o) { x += o.x; y += o.y; z += o.z; return *this; }
    Vec3d& operator-=(const Vec3d& o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    Vec3d& operator*=(double s) { x *= s; y *= s; z *= s; return *this; }
    friend bool operator==(const Vec3d&, const Vec3d&) = default;
};

inline Vec3d operator+(Vec3d a, const Vec3d& b) { return a += b; }
inline Vec3d operator-(Vec3d a, const Vec3d& b) { return a -= b; }
inline Vec3d operator-(const Vec3d& a) { return {-a.x, -a.y, -a.z}; }
inline Vec3d operator*(double s, Vec3d a) { return a *= s; }
inline Vec3d operator*(Vec3d a, double s) { return a *= s; }

inline double dot(const Vec3d& a, const Vec3d& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3d cross(const Vec3d& a, const Vec3d& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double norm2(const Vec3d& a) { return dot(a, a); }
inline double norm(const Vec3d& a) { return std::sqrt(dot(a, a)); }
// A zero vector gives not-a-number components, which the callers test for
// to detect degenerate faces.
inline Vec3d normalized(const Vec3d& a) { return a * (1.0 / norm(a)); }
inline bool hasNaN(const Vec3d& a) { return std::isnan(a.x) || std::isnan(a.y) || std::isnan(a.z); }
