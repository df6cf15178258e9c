#pragma once
// The binary matrix file: int32 m, int32 n, then m*n elements in column-major
// order, read as floats or doubles as the caller knows. Readers check the
// header against the file's size before allocating anything.

#include <vector>

// Each returns 0 on success, 1 on failure (after printing the reason).
int readMatrixDouble(const char* path, int& m, int& n, std::vector<double>& data);
int readMatrixFloat(const char* path, int& m, int& n, std::vector<float>& data);
int writeMatrixFloat(const char* path, int m, int n, const float* data);
// The double form, for the files the system reads as doubles (sound data).
int writeMatrixDouble(const char* path, int m, int n, const double* data);

// The same, ending the process with status 1 on failure.
void readMatrixDoubleOrExit(const char* path, int& m, int& n, std::vector<double>& data);
void readMatrixFloatOrExit(const char* path, int& m, int& n, std::vector<float>& data);
void writeMatrixFloatOrExit(const char* path, int m, int n, const float* data);

// Rewrites in place an m x n column-major matrix into row-major order,
// without extra storage.
void transposeColumnToRowMajor(int m, int n, float* p);
