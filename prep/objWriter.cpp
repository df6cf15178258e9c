#include "prep/objWriter.h"

#include <cstdio>

#include "io/fileHandle.h"

std::string writeObj(const char* path, const std::vector<Vec3d>& vertices,
                     const std::vector<std::array<int, 3>>& triangles) {
    FileHandle f(std::fopen(path, "w"));
    if (!f) return std::string("cannot open ") + path + " for writing";
    bool ok = true;
    for (const Vec3d& v : vertices) ok = ok && std::fprintf(f.get(), "v %.17g %.17g %.17g\n", v.x, v.y, v.z) > 0;
    for (const auto& t : triangles) ok = ok && std::fprintf(f.get(), "f %d %d %d\n", t[0] + 1, t[1] + 1, t[2] + 1) > 0;
    if (!ok || std::fflush(f.get()) != 0) return std::string("cannot write ") + path;
    return {};
}
