#pragma once
// The binary distance field file: int32 precision marker (negative: float
// values, otherwise double), int32 kind marker (negative: closest points
// follow the values), int32 N, boxMin and boxMax as 6 float64, then (N+1)^3
// values and, for the closest-point kind, (N+1)^3 x 3 coordinates.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

struct DistanceFieldFileHeader {
    bool doublePrecision = false;
    bool closestPointKind = false;
    int resolution = 0;
    std::array<double, 3> boxMin{};
    std::array<double, 3> boxMax{};

    std::uint64_t numVertices() const;
    // The bytes that follow the header.
    std::uint64_t dataBytes() const;
};

constexpr long kDistanceFieldHeaderBytes = 60;

// The index of the first value that is not finite (a double that overflows
// the float it was narrowed to counts), or values.size() when all are.
std::size_t firstNonFinite(const std::vector<float>& values);

// Reads the header; 0 on success, 1 when the file is shorter than a header.
int readDistanceFieldHeader(std::FILE* file, DistanceFieldFileHeader& header);
// The same from a path, printing nothing; 1 as well when the path is not a
// regular file or cannot be opened.
int readDistanceFieldHeader(const char* path, DistanceFieldFileHeader& header);

// True when the resolution is usable and the file holds exactly the bytes
// the header announces; otherwise prints why (naming `path`).
bool distanceFieldSizeMatches(std::FILE* file, const char* path, const DistanceFieldFileHeader& header);

// Reads a whole field file of the expected kind into the outputs (left
// untouched on failure). 0 on success; 1 when the file cannot be opened or
// is not a regular file, is of the other kind, its size disagrees with its
// header, its box is not finite with a positive extent on every axis, or a
// value or closest point is not finite.
int readDistanceFieldFile(const char* path, bool closestPointKind, DistanceFieldFileHeader& header,
                          std::vector<float>& values, std::vector<float>* closestPoints);

// Writes a single-precision file; closestPoints, when not null, selects the
// closest-point kind. Returns 0, or 1 when the file cannot be written or the
// arrays do not hold (N+1)^3 values (and 3 coordinates each) for N >= 1.
int writeDistanceFieldFile(const char* path, int resolution, const std::array<double, 3>& boxMin,
                           const std::array<double, 3>& boxMax, const std::vector<float>& values,
                           const std::vector<float>* closestPoints);
