/*
 * Fills a PolygonMesh from an OBJ file, one line at a time. Each line is checked for length and
 * NUL bytes, has its spaces collapsed and goes to parseLine, which keeps the current group and
 * material from line to line. Name maps give the index of a group or material without a search.
 * Face indices are checked only after the last line, since a face may name a vertex that comes
 * later. Errors are thrown as ObjFileException and can leave the mesh partly filled.
 */
#include "mesh/objReader.h"

#include "io/regularFile.h"
#include "mesh/mtlReader.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>

namespace {
// Lines hold at most kLineBufferSize - 1 characters; a longer one is
// refused rather than cut.
constexpr int kLineBufferSize = 1000;
constexpr int kMaxIgnoredLineWarnings = 5;

// Runs of spaces become one space and trailing spaces go (tabs stay).
std::string collapseSpaces(const char* raw) {
    // A line of nothing but spaces comes out empty, which parseLine takes as blank.
    std::string line;
    for (const char* c = raw; *c; ++c)
        if (*c != ' ' || line.empty() || line.back() != ' ') line.push_back(*c);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
}

bool isFinite(const Vec3d& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// The text after a seven-character keyword ("usemtl " and "mtllib ").
std::string keywordArgument(const std::string& line) { return line.size() > 7 ? line.substr(7) : ""; }

std::vector<std::string> splitTokens(const std::string& line, std::size_t start) {
    // With spaces collapsed beforehand no token is empty: "f 1/2 3/4 5/6" from position 2 gives
    // "1/2", "3/4" and "5/6".
    std::vector<std::string> tokens;
    while (start < line.size()) {
        std::size_t end = line.find(' ', start);
        if (end == std::string::npos) end = line.size();
        tokens.push_back(line.substr(start, end - start));
        start = end + 1;
    }
    return tokens;
}

bool indexInRange(int index, int count) { return index >= 0 && index < count; }

// The 0-based index of a 1-based file index. Indices are read as unsigned
// numbers of 64 bits, so that "-1" and numbers past the int range read as
// huge instead of wrapping around onto a valid index; they, and 0, become -1,
// which checkFaceIndices refuses.
int zeroBased(unsigned long long fileIndex) {
    return fileIndex >= 1 && fileIndex <= INT_MAX ? static_cast<int>(fileIndex - 1) : -1;
}
}  // namespace

ObjReader::ObjReader(PolygonMesh& mesh, const std::string& filename, bool verbose)
    : mesh_(mesh), filename_(filename), verbose_(verbose) {}

void ObjReader::read() {
    // Only the mesh is reset here. The name maps, line number and current group carry on, so one
    // ObjReader serves one read.
    mesh_ = PolygonMesh();
    Material defaultMaterial;
    defaultMaterial.name = "default";
    defaultMaterial.ambient = defaultMaterial.diffuse = defaultMaterial.specular = {1.0, 1.0, 1.0};
    mesh_.materials_.push_back(defaultMaterial);
    // Registered before any library is read, the built-in material keeps the name "default" and
    // index 0.
    indexMaterialsFrom(0);
    if (verbose_) std::cout << "Parsing .obj file '" << filename_ << "'." << std::endl;

    // A directory or a device (an endless line) is no mesh.
    if (!isRegularFile(filename_.c_str())) throw ObjFileException("Couldn't open .obj file '" + filename_ + "'");
    std::ifstream in(filename_);
    if (!in) throw ObjFileException("Couldn't open .obj file '" + filename_ + "'");
    std::string raw;
    while (std::getline(in, raw)) {
        ++lineNumber_;
        // The limit also means that a material name fits uncut into the message buffer of
        // useMaterial.
        if (raw.size() >= static_cast<std::size_t>(kLineBufferSize))
            throwAtLine("Line longer than " + std::to_string(kLineBufferSize - 1) + " characters");
        // A NUL would end the C string that collapseSpaces walks, and the rest of the line would
        // vanish without an error.
        if (std::memchr(raw.data(), '\0', raw.size()) != nullptr) throwAtLine("Line holds a NUL byte");
        parseLine(collapseSpaces(raw.c_str()));
    }
    // The index and vertex checks come before computeBoundingData, so it runs only on a mesh with
    // vertices and with face indices in range.
    checkFaceIndices();
    if (mesh_.vertices_.empty()) throw ObjFileException("The .obj file '" + filename_ + "' has no vertices.");
    mesh_.computeBoundingData();
    if (verbose_) printStatistics();
}

// The space in prefixes such as "v " keeps them from matching "vn" and "vt" lines. "usemtl" and
// "mtllib" are tested without it, so the bare keyword gets as far as an empty name.
void ObjReader::parseLine(const std::string& line) {
    const char* s = line.c_str();
    Vec3d v;
    if (startsWith(line, "v ")) {
        // The scan accepts "nan" and "inf" as numbers, hence the isFinite test. Anything after the
        // third number is ignored.
        if (std::sscanf(s, "v %lf %lf %lf", &v.x, &v.y, &v.z) < 3 || !isFinite(v)) throwAtLine("Invalid vertex");
        mesh_.vertices_.push_back(v);
    } else if (startsWith(line, "vn ")) {
        if (std::sscanf(s, "vn %lf %lf %lf", &v.x, &v.y, &v.z) < 3 || !isFinite(v)) throwAtLine("Invalid normal");
        mesh_.normals_.push_back(v);
    } else if (startsWith(line, "vt ")) {
        if (std::sscanf(s, "vt %lf %lf", &v.x, &v.y) < 2 || !isFinite(v)) throwAtLine("Invalid texture coordinate");
        mesh_.textureCoordinates_.push_back(v);
    } else if (startsWith(line, "g ")) {
        // A word read from the line cannot be longer than the line, so this buffer holds it with
        // its terminator. The name stops at the first space: "g a b" selects group a.
        std::vector<char> name(line.size() + 1, '\0');
        if (std::sscanf(s, "g %s\n", name.data()) < 1 && verbose_)
            std::cout << "Warning:  Empty group name encountered: " << filename_ << " " << lineNumber_ << std::endl;
        selectGroup(name.data());
    } else if (startsWith(line, "f ")) {
        parseFace(line, 2);
    } else if (startsWith(line, "fo ")) {
        parseFace(line, 3);
    } else if (line.empty() || line[0] == '#') {
        // comments and blank lines
    } else if (startsWith(line, "usemtl")) {
        useMaterial(keywordArgument(line));
    } else if (startsWith(line, "mtllib")) {
        // A library named again adds only materials a lookup never reaches
        // (the first of a name wins), so it is read once.
        const std::string path = materialLibraryPath(filename_, keywordArgument(line));
        if (librariesRead_.insert(path).second) {
            // The count before reading marks where the new materials begin, so only those are
            // added to the name map.
            const int before = mesh_.numMaterials();
            readMaterialLibrary(path, mesh_.materials_);
            indexMaterialsFrom(before);
        }
    } else if (startsWith(line, "s ")) {
        ignoreLine(line);
    } else {
        throwAtLine("Invalid line in .obj file '" + filename_ + "': " + line);
    }
}

void ObjReader::parseFace(const std::string& line, std::size_t tokensStart) {
    // Faces may come before any "g" or "usemtl" line; they go to a default group with material 0.
    ensureGroup(0);
    Face face;
    for (const std::string& token : splitTokens(line, tokensStart)) face.push_back(parseFaceToken(token));
    std::vector<Face>& faces = mesh_.groups_[currentGroup_].faces;
    // Noted before the push, so size() is the position the face is about to take. The line number
    // is kept because a bad index is found only after the whole file has been read.
    faceSources_.push_back({currentGroup_, static_cast<int>(faces.size()), lineNumber_});
    faces.push_back(face);
    ++facesRead_;
}

// Accepts "12", "12/5", "12//7" and "12/5/7"; the last gives position 11, texture coordinate 4 and
// normal 6. Three numbers are tried before two, because the shorter pattern would also match
// "12/5/7" and lose the normal.
FaceVertex ObjReader::parseFaceToken(const std::string& token) const {
    const char* s = token.c_str();
    unsigned long long a = 0, b = 0, c = 0;
    FaceVertex fv;
    if (token.find("//") != std::string::npos) {
        if (std::sscanf(s, "%llu//%llu", &a, &c) != 2) throwAtLine("Invalid face");
        fv.hasNormal = true;
    } else if (std::sscanf(s, "%llu/%llu/%llu", &a, &b, &c) == 3) {
        fv.hasTextureCoordinate = fv.hasNormal = true;
    } else if (token.find('/') != std::string::npos) {
        if (std::sscanf(s, "%llu/%llu", &a, &b) != 2) throwAtLine("Invalid face");
        fv.hasTextureCoordinate = true;
    } else if (std::sscanf(s, "%llu", &a) != 1) {
        throwAtLine("Invalid face");
    }
    fv.positionIndex = zeroBased(a);
    if (fv.hasTextureCoordinate) fv.textureCoordinateIndex = zeroBased(b);
    if (fv.hasNormal) fv.normalIndex = zeroBased(c);
    return fv;
}

void ObjReader::indexMaterialsFrom(int first) {
    // emplace leaves an existing entry alone, which is how the first material of a name wins.
    for (int m = first; m < mesh_.numMaterials(); ++m) materialIndex_.emplace(mesh_.materials_[m].name, m);
}

void ObjReader::ensureGroup(int materialIndex) {
    if (!mesh_.groups_.empty()) return;
    mesh_.groups_.push_back({"default", materialIndex, {}});
    // Recording the name lets a later "g default" return to this group instead of adding a second
    // one.
    groupIndex_.emplace("default", 0);
    currentGroup_ = 0;
}

void ObjReader::selectGroup(const std::string& name) {
    // A "g" line whose name cannot be read selects the group "default".
    std::string groupName = name.empty() ? "default" : name;
    // The value offered is the index a new group will get: with two groups, a new name maps to 2
    // and the push puts it there. A known name keeps its index and its group's material, and
    // further faces are added to it.
    const auto [entry, added] = groupIndex_.emplace(groupName, mesh_.numGroups());
    if (added) mesh_.groups_.push_back({groupName, currentMaterial_, {}});
    currentGroup_ = entry->second;
}

void ObjReader::useMaterial(const std::string& name) {
    const auto entry = materialIndex_.find(name);
    const int found = entry == materialIndex_.end() ? -1 : entry->second;
    if (found < 0) {
        char reason[kLineBufferSize + 64];
        std::snprintf(reason, sizeof reason, "Material %s does not exist.\n", name.c_str());
        throw ObjFileException(reason);
    }
    // The material belongs to the group, not to the face, so a later "usemtl" in the same group
    // also applies to the faces already read into it. Groups added afterwards start with this
    // material.
    currentMaterial_ = found;
    if (mesh_.groups_.empty())
        ensureGroup(found);
    else
        mesh_.groups_[currentGroup_].materialIndex = found;
}

void ObjReader::ignoreLine(const std::string& line) {
    if (verbose_ && ignoredLines_ < kMaxIgnoredLineWarnings) {
        std::cout << "Warning: ignoring '" << line[0] << "' line" << std::endl;
        // Counts 0 to 4 give a warning, and the fifth adds the note. The count goes on rising
        // without output.
        if (ignoredLines_ + 1 == kMaxIgnoredLineWarnings)
            std::cout << "(suppressing further output of ignored lines)" << std::endl;
    }
    ++ignoredLines_;
}

void ObjReader::checkFaceIndices() const {
    // faceSources_ is in file order, so the first bad face in the file is reported, whichever
    // group it is in. Texture and normal indices are checked only where the face gave them.
    for (const FaceSource& source : faceSources_) {
        for (const FaceVertex& fv : mesh_.groups_[source.group].faces[source.face]) {
            const char* what = nullptr;
            if (!indexInRange(fv.positionIndex, mesh_.numVertices()))
                what = "vertex";
            else if (fv.hasTextureCoordinate && !indexInRange(fv.textureCoordinateIndex, mesh_.numTextureCoordinates()))
                what = "texture coordinate";
            else if (fv.hasNormal && !indexInRange(fv.normalIndex, mesh_.numNormals()))
                what = "normal";
            if (what)
                throw ObjFileException(std::string("Invalid face: a ") + what +
                                           " index is 0, negative or beyond the elements in the file",
                                       filename_, source.line);
        }
    }
}

void ObjReader::printStatistics() const {
    std::cout << "Parsed obj file '" << filename_ << "'; statistics:" << std::endl;
    std::cout << "   " << mesh_.numGroups() << " groups," << std::endl;
    std::cout << "   " << facesRead_ << " faces," << std::endl;
    std::cout << "   " << mesh_.numVertices() << " vertices," << std::endl;
    std::cout << "   " << mesh_.numNormals() << " normals, " << std::endl;
    std::cout << "   " << mesh_.numTextureCoordinates() << " texture coordinates, " << std::endl;
}

// Uses the line being read, so it suits only errors found during parsing; checkFaceIndices passes
// the stored line of the face instead.
void ObjReader::throwAtLine(const std::string& reason) const { throw ObjFileException(reason, filename_, lineNumber_); }
