#include "graphics/objLines.h"

#include "io/regularFile.h"

#include <cmath>
#include <cstdlib>
#include <fstream>

namespace {
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string_view skipBlanks(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && isBlank(s[i])) ++i;
    return s.substr(i);
}
}  // namespace

bool readObjLines(const std::string& path, std::vector<std::string>& storage, std::vector<ObjLine>& lines) {
    // A directory would read as an empty model and a device such as
    // /dev/zero without end: both are refused like a missing file.
    if (!isRegularFile(path.c_str())) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    storage.clear();
    std::vector<int> numbers;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        // Lines of CRLF files keep no carriage return: names must not end in one.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (skipBlanks(line).empty()) continue;
        storage.push_back(line);
        numbers.push_back(number);
    }
    lines.clear();
    for (std::size_t i = 0; i < storage.size(); ++i) {
        std::string_view s = skipBlanks(storage[i]);
        std::size_t end = 0;
        while (end < s.size() && !isBlank(s[end])) ++end;
        lines.push_back({s.substr(0, end), s.substr(end), numbers[i]});
    }
    return true;
}

std::string firstWord(std::string_view rest) {
    std::string_view s = skipBlanks(rest);
    std::size_t end = 0;
    while (end < s.size() && !isBlank(s[end])) ++end;
    return std::string(s.substr(0, end));
}

bool readFiniteFloats(std::string_view rest, int count, float* out) {
    std::string text(rest);
    const char* p = text.c_str();
    for (int i = 0; i < count; ++i) {
        char* end = nullptr;
        const float value = std::strtof(p, &end);
        if (end == p || !std::isfinite(value)) return false;
        out[i] = value;
        p = end;
    }
    return true;
}
