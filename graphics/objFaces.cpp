/*
 * Splits the text after an OBJ face keyword into corners and reads the indices of each.
 * parseObjFace cuts the line into words, takes the format from the first one and holds every later
 * corner to it. The helpers pass string views into the caller's text, so that text must outlive
 * the call.
 */
#include "graphics/objFaces.h"

#include <algorithm>
#include <charconv>
#include <string>

namespace {
enum class FaceFormat { Vertex, VertexTexture, VertexNormal, VertexTextureNormal };

// The double slash is tested first because "1//3" holds as many slashes as "1/2/3" and counting
// alone would confuse them.
FaceFormat formatOf(std::string_view corner) {
    if (corner.find("//") != std::string_view::npos) return FaceFormat::VertexNormal;
    switch (std::count(corner.begin(), corner.end(), '/')) {
        case 0: return FaceFormat::Vertex;
        case 1: return FaceFormat::VertexTexture;
        default: return FaceFormat::VertexTextureNormal;
    }
}

// Accepts a whole signed integer and nothing after it, so "12a" and an empty piece both fail. The
// plus sign is stripped because from_chars does not accept one.
bool readIndex(std::string_view text, long long& out) {
    if (!text.empty() && text[0] == '+') text.remove_prefix(1);
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    // Numbers past the 64-bit range read as out of range, never wrapped.
    if (error == std::errc::result_out_of_range) {
        out = text[0] == '-' ? -1 : (1LL << 62);
        return end == text.data() + text.size();
    }
    return error == std::errc() && end == text.data() + text.size();
}

// Keeps empty pieces, so n slashes give n + 1 pieces: "1//3" becomes "1", "" and "3".
std::vector<std::string_view> splitSlashes(std::string_view s) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    for (std::size_t slash; (slash = s.find('/', start)) != std::string_view::npos; start = slash + 1)
        pieces.push_back(s.substr(start, slash - start));
    pieces.push_back(s.substr(start));
    return pieces;
}

// May leave c partly filled when it returns false, so the caller must discard it then.
bool parseCorner(std::string_view token, FaceFormat format, ObjCorner& c) {
    std::vector<std::string_view> p = splitSlashes(token);
    switch (format) {
        case FaceFormat::Vertex: return p.size() == 1 && readIndex(p[0], c.vertex);
        case FaceFormat::VertexTexture:
            return p.size() == 2 && readIndex(p[0], c.vertex) && readIndex(p[1], c.texCoord);
        case FaceFormat::VertexNormal:
            return p.size() == 3 && p[1].empty() && readIndex(p[0], c.vertex) && readIndex(p[2], c.normal);
        case FaceFormat::VertexTextureNormal:
            return p.size() == 3 && readIndex(p[0], c.vertex) && readIndex(p[1], c.texCoord) &&
                   readIndex(p[2], c.normal);
    }
    return false;
}

std::vector<std::string_view> words(std::string_view s) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
        std::size_t start = i;
        while (i < s.size() && s[i] != ' ' && s[i] != '\t') ++i;
        if (i > start) out.push_back(s.substr(start, i - start));
    }
    return out;
}
}  // namespace

std::vector<ObjCorner> parseObjFace(std::string_view rest) {
    std::vector<ObjCorner> corners;
    std::vector<std::string_view> tokens = words(rest);
    // formatOf needs a first token, so an empty line ends here with no corners.
    if (tokens.empty()) return corners;
    const FaceFormat format = formatOf(tokens[0]);
    for (std::string_view token : tokens) {
        ObjCorner c;
        // In "1/2 3/4 5//6 7/8" the third corner has three pieces instead of two, so the result is
        // the first two corners and the fourth is never looked at.
        if (!parseCorner(token, format, c)) break;
        corners.push_back(c);
    }
    return corners;
}
