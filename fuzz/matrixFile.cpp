// The matrix-file readers, float and double: each loads exactly m x n
// finite elements of non-negative sizes, or refuses with a message and
// leaves its outputs as they were.

#include <cmath>
#include <vector>

#include "io/matrixFile.h"
#include "support/fuzzSupport.h"

namespace {

template <class T>
void check(const std::string& path, int (*reader)(const char*, int&, int&, std::vector<T>&)) {
    int m = -7, n = -7;
    std::vector<T> values{T(1)};
    fuzz::startOutputCapture();
    if (reader(path.c_str(), m, n, values) != 0) {
        fuzz::require(fuzz::capturedOutputBytes() > 0, "a refused matrix file printed no reason");
        fuzz::require(m == -7 && n == -7 && values.size() == 1, "a refused matrix file changed the outputs");
        return;
    }
    fuzz::require(m >= 0 && n >= 0, "a matrix was loaded with a negative size");
    fuzz::require(values.size() == static_cast<std::size_t>(m) * static_cast<std::size_t>(n),
                  "a matrix was loaded with the wrong number of elements");
    for (T v : values)
        fuzz::require(std::isfinite(v), "a matrix with a non-finite element was accepted");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = fuzz::writeInput(data, size);
    check<float>(path, readMatrixFloat);
    check<double>(path, readMatrixDouble);
    return 0;
}
