#pragma once
// One face line of an OBJ file: its corners in the format its first corner
// sets ("v", "v/t", "v//n" or "v/t/n").

#include <string_view>
#include <vector>

struct ObjCorner {
    long long vertex = 0;
    long long texCoord = 0;  // 0 when the format has none
    long long normal = 0;    // 0 when the format has none
};

// The corners up to the first one that does not match the format.
std::vector<ObjCorner> parseObjFace(std::string_view rest);
