/*
 * Reads and writes binary distance field files: three integers whose signs carry the number width
 * and the kind, the box as six doubles, then the values and, for the closest-point kind, the
 * coordinate triples. Loading checks the header, the file size, the box and the numbers in that
 * order, and the caller's outputs change only once all have passed. Writing uses single precision
 * and goes through a temporary file. The readers and the writer return 0 on success and 1 on
 * failure.
 */
#include "geometry/distanceFieldFile.h"

#include "io/bytesRemaining.h"
#include "io/fileHandle.h"
#include "io/outputFile.h"
#include "io/regularFile.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

namespace {

// Beyond this resolution a file would not fit any disk; refusing it keeps
// the size arithmetic far from overflow.
constexpr int kMaxResolution = 1 << 16;

// The bytes are taken in the machine's own order, as the writer leaves them; nothing is swapped.
bool readInt(std::FILE* file, std::int32_t& v) { return std::fread(&v, sizeof v, 1, file) == 1; }

// A grid needs a finite box with a positive extent on every axis: otherwise
// its spacings are zero, negative or not numbers, and every cell rule built
// on them (the lookup's normalization, the voxel map's distances) breaks.
bool boxIsValid(const DistanceFieldFileHeader& header) {
    // The extent is tested as well as the corners, since finite corners can be too far apart:
    // -1e308 and 1e308 differ by more than a double holds, and the difference is infinite.
    for (int a = 0; a < 3; ++a)
        if (!std::isfinite(header.boxMin[a]) || !std::isfinite(header.boxMax[a]) ||
            !(header.boxMax[a] - header.boxMin[a] > 0.0) || !std::isfinite(header.boxMax[a] - header.boxMin[a]))
            return false;
    return true;
}

// Reads count numbers of the file's width into out, converting to float,
// one slice-sized chunk at a time.
bool readNumbers(std::FILE* file, bool doublePrecision, std::uint64_t count, std::uint64_t chunk, float* out) {
    if (count == 0)  // a plain grid's absent closest points: out may be null
        return true;
    if (!doublePrecision)
        return std::fread(out, sizeof(float), count, file) == count;
    // Doubles pass through a buffer of one chunk, so the whole grid is never held at double width.
    // The last chunk may be shorter: 10 numbers in chunks of 4 are read as 4, 4 and 2.
    std::vector<double> scratch(chunk);
    for (std::uint64_t done = 0; done < count; done += chunk) {
        const std::uint64_t n = count - done < chunk ? count - done : chunk;
        if (std::fread(scratch.data(), sizeof(double), n, file) != n)
            return false;
        for (std::uint64_t i = 0; i < n; ++i)
            out[done + i] = static_cast<float>(scratch[i]);
    }
    return true;
}

}  // namespace

// Returns the size when every value is finite, so callers compare the result with size(); an empty
// vector passes too.
std::size_t firstNonFinite(const std::vector<float>& values) {
    for (std::size_t i = 0; i < values.size(); ++i)
        if (!std::isfinite(values[i]))
            return i;
    return values.size();
}

std::uint64_t DistanceFieldFileHeader::numVertices() const {
    const std::uint64_t n = static_cast<std::uint64_t>(resolution) + 1;
    return n * n * n;
}

// The closest-point kind stores four numbers per vertex, one distance and three coordinates.
// Resolution 2 in single precision has 27 vertices: 108 bytes, or 432 with closest points.
std::uint64_t DistanceFieldFileHeader::dataBytes() const {
    const std::uint64_t width = doublePrecision ? 8 : 4;
    return numVertices() * width * (closestPointKind ? 4 : 1);
}

int readDistanceFieldHeader(std::FILE* file, DistanceFieldFileHeader& header) {
    std::int32_t precision, kind, resolution;
    double box[6];
    // The header is assigned only after all the reads succeed, so a short file leaves it
    // untouched.
    if (!readInt(file, precision) || !readInt(file, kind) || !readInt(file, resolution) ||
        std::fread(box, sizeof(double), 6, file) != 6)
        return 1;
    // Only the signs of the first two integers matter: a negative first one means floats, a
    // negative second one means closest points. The resolution comes from the third.
    header.doublePrecision = precision >= 0;
    header.closestPointKind = kind < 0;
    header.resolution = resolution;
    header.boxMin = {box[0], box[1], box[2]};
    header.boxMax = {box[3], box[4], box[5]};
    return 0;
}

int readDistanceFieldHeader(const char* path, DistanceFieldFileHeader& header) {
    if (!isRegularFile(path))
        return 1;
    FileHandle file(std::fopen(path, "rb"));
    return file ? readDistanceFieldHeader(file.get(), header) : 1;
}

bool distanceFieldSizeMatches(std::FILE* file, const char* path, const DistanceFieldFileHeader& header) {
    // Must precede dataBytes(), whose unsigned arithmetic would turn a negative resolution into a
    // huge count.
    if (header.resolution < 1 || header.resolution > kMaxResolution) {
        std::printf("Error: distance field file %s has an invalid resolution (%d).\n", path, header.resolution);
        return false;
    }
    const long long remaining = bytesRemaining(file);
    // Position plus remaining bytes is the size of the whole file, which is why the header's bytes
    // are part of the expected size. An unknown size becomes -1 and is refused.
    const long long end = remaining < 0 ? -1 : std::ftell(file) + remaining;
    const std::uint64_t expected = kDistanceFieldHeaderBytes + header.dataBytes();
    if (end < 0 || static_cast<std::uint64_t>(end) != expected) {
        std::printf("Error: distance field file %s has %lld bytes; its header announces %llu.\n", path, end,
                    static_cast<unsigned long long>(expected));
        return false;
    }
    return true;
}

int readDistanceFieldFile(const char* path, bool closestPointKind, DistanceFieldFileHeader& header,
                          std::vector<float>& values, std::vector<float>* closestPoints) {
    if (refusedAsNotRegular(path))
        return 1;
    FileHandle file(std::fopen(path, "rb"));
    if (!file)
        return 1;
    DistanceFieldFileHeader h;
    if (readDistanceFieldHeader(file.get(), h) != 0) {
        std::printf("Error: distance field file %s is shorter than its header.\n", path);
        return 1;
    }
    // A file of the other kind returns 1 without a message.
    if (h.closestPointKind != closestPointKind)
        return 1;
    // Done before the arrays are allocated, so a damaged header cannot ask for more memory than a
    // file of matching length justifies.
    if (!distanceFieldSizeMatches(file.get(), path, h))
        return 1;
    if (!boxIsValid(h)) {
        std::printf("Error: distance field file %s has an empty or invalid box.\n", path);
        return 1;
    }
    const std::uint64_t count = h.numVertices();
    // One layer of the grid; closest points are read in chunks three times as long, having three
    // numbers per vertex.
    const std::uint64_t slice = static_cast<std::uint64_t>(h.resolution + 1) * (h.resolution + 1);
    std::vector<float> v(count);
    std::vector<float> c(closestPointKind ? 3 * count : 0);
    if (!readNumbers(file.get(), h.doublePrecision, count, slice, v.data()) ||
        !readNumbers(file.get(), h.doublePrecision, c.size(), 3 * slice, c.data())) {
        std::printf("Error: could not read the data of distance field file %s.\n", path);
        return 1;
    }
    // Checked after the conversion, so a double that became infinite as a float is refused too.
    if (const std::size_t bad = firstNonFinite(v); bad < v.size()) {
        std::printf("Error: distance field file %s holds a value that is not finite at vertex %zu.\n", path, bad);
        return 1;
    }
    // The index counts coordinates, so it is divided by 3 for the message: coordinate 7 belongs to
    // vertex 2.
    if (const std::size_t bad = firstNonFinite(c); bad < c.size()) {
        std::printf("Error: distance field file %s holds a closest point that is not finite at vertex %zu.\n", path,
                    bad / 3);
        return 1;
    }
    // Nothing can fail from here on, so the outputs are replaced together.
    header = h;
    values = std::move(v);
    if (closestPoints)
        *closestPoints = std::move(c);
    return 0;
}

int writeDistanceFieldFile(const char* path, int resolution, const std::array<double, 3>& boxMin,
                           const std::array<double, 3>& boxMax, const std::vector<float>& values,
                           const std::vector<float>* closestPoints) {
    // A grid without its (N+1)^3 values (or closest points) would give a file
    // that no loader accepts.
    DistanceFieldFileHeader header;
    // This header only serves numVertices(), which needs the resolution set first.
    header.resolution = resolution;
    if (resolution < 1 || values.size() != header.numVertices() ||
        (closestPoints && closestPoints->size() != 3 * header.numVertices()))
        return 1;
    // Through a temporary: a failed write leaves an older field whole.
    AtomicOutputFile file(path);
    std::FILE* f = file.file();
    if (!f)
        return 1;
    // The signs are those the reader decodes: resolution 64 is written as -64, 64, 64 for a plain
    // grid and as -64, -64, 64 with closest points.
    const std::int32_t markers[3] = {-resolution, closestPoints ? -resolution : resolution, resolution};
    // Once a write fails, ok stays false and the later writes are skipped.
    bool ok = std::fwrite(markers, sizeof(std::int32_t), 3, f) == 3;
    ok = ok && std::fwrite(boxMin.data(), sizeof(double), 3, f) == 3;
    ok = ok && std::fwrite(boxMax.data(), sizeof(double), 3, f) == 3;
    ok = ok && std::fwrite(values.data(), sizeof(float), values.size(), f) == values.size();
    if (closestPoints)
        ok = ok && std::fwrite(closestPoints->data(), sizeof(float), closestPoints->size(), f) == closestPoints->size();
    // The commit is attempted only when every write succeeded, and its own failure also returns 1.
    return ok && file.commit() ? 0 : 1;
}
