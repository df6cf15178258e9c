#include "io/matrixFile.h"

#include "io/bytesRemaining.h"
#include "io/fileHandle.h"
#include "io/outputFile.h"
#include "io/regularFile.h"

#include <cmath>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>

namespace {

// Whether m x n elements of the given width are non-negative sizes that the
// remaining bytes hold (checked without overflow).
bool fitsInFile(std::int32_t m, std::int32_t n, std::size_t width, long long remaining) {
    if (m < 0 || n < 0 || remaining < 0) return false;
    if (m == 0 || n == 0) return true;
    return static_cast<unsigned long long>(n) <=
           static_cast<unsigned long long>(remaining) / width / static_cast<unsigned long long>(m);
}

// The element width is not in the file, so a file of the other precision
// would read as garbage of the right count (floats as doubles) or of twice
// the count (doubles as floats). A size that is exactly the other width's is
// refused as such; other trailing bytes are allowed by the format.
template <class T>
bool sizeFitsWidthOrSay(std::int32_t m, std::int32_t n, long long remaining, const char* path) {
    using Wide = unsigned __int128;
    const Wide count = static_cast<Wide>(m) * static_cast<Wide>(n);
    const std::size_t other = sizeof(T) == 4 ? 8 : 4;
    if (count > 0 && static_cast<Wide>(remaining) == count * other) {
        std::printf("Error: matrix file %s holds %d x %d %s, not %s.\n", path, m, n,
                    other == 8 ? "doubles" : "floats", other == 8 ? "floats" : "doubles");
        return false;
    }
    if (static_cast<Wide>(remaining) > count * sizeof(T))
        std::printf("Warning: matrix file %s has %lld bytes after its %d x %d elements; they are ignored.\n", path,
                    static_cast<long long>(static_cast<Wide>(remaining) - count * sizeof(T)), m, n);
    return true;
}

// Every element is a number something computes with: a non-finite one is
// refused, naming its place, rather than loaded.
template <class T>
bool allFiniteOrSay(const std::vector<T>& values, std::int32_t m, const char* path) {
    for (std::size_t i = 0; i < values.size(); ++i)
        if (!std::isfinite(values[i])) {
            std::printf("Error: matrix file %s holds a value that is not finite at row %lld, column %lld.\n", path,
                        static_cast<long long>(i % m), static_cast<long long>(i / m));
            return false;
        }
    return true;
}

// The header is trusted only when its sizes are non-negative and the file
// holds every element they announce, so nothing is allocated from a bad one.
template <class T>
int readMatrix(const char* path, int& m, int& n, std::vector<T>& data) {
    if (refusedAsNotRegular(path)) return 1;
    FileHandle f(std::fopen(path, "rb"));
    if (!f) {
        std::printf("Can't open input matrix file: %s.\n", path);
        return 1;
    }
    std::int32_t header[2];
    const bool headerRead = std::fread(header, sizeof(std::int32_t), 2, f.get()) == 2;
    const long long remaining = headerRead ? bytesRemaining(f.get()) : -1;
    if (headerRead && header[0] >= 0 && header[1] >= 0 && remaining >= 0 &&
        !sizeFitsWidthOrSay<T>(header[0], header[1], remaining, path))
        return 1;
    if (!headerRead || !fitsInFile(header[0], header[1], sizeof(T), remaining)) {
        std::printf("Error reading the matrix from disk file: %s.\n", path);
        return 1;
    }
    std::size_t count = static_cast<std::size_t>(header[0]) * static_cast<std::size_t>(header[1]);
    std::vector<T> values(count);
    if (count > 0 && std::fread(values.data(), sizeof(T), count, f.get()) < count) {
        std::printf("Error reading the matrix from disk file: %s.\n", path);
        return 1;
    }
    if (!allFiniteOrSay(values, header[0], path)) return 1;
    m = header[0];
    n = header[1];
    data = std::move(values);
    return 0;
}

}  // namespace

int readMatrixDouble(const char* path, int& m, int& n, std::vector<double>& data) {
    return readMatrix(path, m, n, data);
}

int readMatrixFloat(const char* path, int& m, int& n, std::vector<float>& data) {
    return readMatrix(path, m, n, data);
}

namespace {
template <typename T>
int writeMatrix(const char* path, int m, int n, const T* data) {
    // Negative sizes have no element count to write, and no reader would
    // accept the header; refuse before touching the file.
    if (m < 0 || n < 0) {
        std::printf("Error writing the matrix header to disk file: %s.\n", path);
        return 1;
    }
    // Through a temporary, so a write that fails half-way (a full disk)
    // leaves an older file of the same name whole.
    AtomicOutputFile f(path);
    if (!f.file()) {
        std::printf("Can't open output file: %s.\n", path);
        return 1;
    }
    std::int32_t header[2] = {m, n};
    if (std::fwrite(header, sizeof(std::int32_t), 2, f.file()) != 2) {
        std::printf("Error writing the matrix header to disk file: %s.\n", path);
        return 1;
    }
    std::size_t count = static_cast<std::size_t>(m) * static_cast<std::size_t>(n);
    if ((count > 0 && std::fwrite(data, sizeof(T), count, f.file()) < count) || !f.commit()) {
        std::printf("Error writing the matrix to disk file: %s.\n", path);
        return 1;
    }
    return 0;
}
}  // namespace

int writeMatrixFloat(const char* path, int m, int n, const float* data) { return writeMatrix(path, m, n, data); }

int writeMatrixDouble(const char* path, int m, int n, const double* data) { return writeMatrix(path, m, n, data); }

void readMatrixDoubleOrExit(const char* path, int& m, int& n, std::vector<double>& data) {
    if (readMatrixDouble(path, m, n, data) != 0) std::exit(1);
}

void readMatrixFloatOrExit(const char* path, int& m, int& n, std::vector<float>& data) {
    if (readMatrixFloat(path, m, n, data) != 0) std::exit(1);
}

void writeMatrixFloatOrExit(const char* path, int m, int n, const float* data) {
    if (writeMatrixFloat(path, m, n, data) != 0) std::exit(1);
}

void transposeColumnToRowMajor(int m, int n, float* p) {
    const long long total = static_cast<long long>(m) * n;
    for (long long i = 0; i < total; ++i) {
        // Follow the chain of earlier swaps to where the value for i now lies.
        long long j = i;
        do {
            j = j / n + (j % n) * m;
        } while (j < i);
        if (j > i) std::swap(p[i], p[j]);
    }
}
