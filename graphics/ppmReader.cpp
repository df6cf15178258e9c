#include "graphics/ppmReader.h"

#include "io/bytesRemaining.h"
#include "io/fileHandle.h"
#include "io/regularFile.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

namespace {
std::vector<unsigned char> fail(const std::string& path, const char* what) {
    std::fprintf(stderr, "%s: %s\n", path.c_str(), what);
    return {};
}

// A header line: at most this many characters are kept, the rest skipped.
constexpr int kHeaderLineLength = 70;

// Reads one line (false at the end of the file).
bool readLine(std::FILE* f, std::string& line) {
    line.clear();
    int c;
    while ((c = std::fgetc(f)) != EOF && c != '\n')
        if (static_cast<int>(line.size()) < kHeaderLineLength) line.push_back(static_cast<char>(c));
    return c != EOF || !line.empty();
}

// Adds the positive numbers of `text` to `values` (at most three in all);
// false on anything that is not such a number.
bool readHeaderNumbers(const char* text, std::vector<long>& values) {
    for (const char* p = text; values.size() < 3;) {
        while (*p == ' ' || *p == '\t' || *p == '\r') ++p;
        if (*p == '\0') return true;
        char* end = nullptr;
        errno = 0;
        const long value = std::strtol(p, &end, 10);
        if (end == p || errno != 0 || value <= 0) return false;
        values.push_back(value);
        p = end;
    }
    return true;
}
}  // namespace

std::vector<unsigned char> readPPM(const std::string& path, int& width, int& height) {
    if (refusedAsNotRegular(path.c_str())) return {};
    FileHandle file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        std::perror(path.c_str());
        return {};
    }
    std::string line;
    if (!readLine(file.get(), line) || line.compare(0, 2, "P6") != 0) return fail(path, "Not a raw PPM file");
    // Width, height and maximum value: on the magic's line or on the lines
    // after it, comment lines skipped.
    std::vector<long> values;
    bool ok = readHeaderNumbers(line.c_str() + 2, values);
    while (ok && values.size() < 3 && readLine(file.get(), line))
        if (line[0] != '#') ok = readHeaderNumbers(line.c_str(), values);
    if (!ok) return fail(path, "Bad PPM header");
    if (values.size() < 3) return fail(path, "PPM header ends before width, height and maximum value");
    if (values[0] > INT_MAX / 3 / values[1] || values[1] > INT_MAX) return fail(path, "PPM image too large");
    const long long bytes = 3LL * values[0] * values[1];
    if (bytesRemaining(file.get()) < bytes) return fail(path, "PPM file holds fewer pixels than its header announces");
    std::vector<unsigned char> pixels(static_cast<std::size_t>(bytes));
    if (std::fread(pixels.data(), 1, pixels.size(), file.get()) != pixels.size())
        return fail(path, "PPM file holds fewer pixels than its header announces");
    width = static_cast<int>(values[0]);
    height = static_cast<int>(values[1]);
    return pixels;
}
