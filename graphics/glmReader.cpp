/*
 * Builds a RenderModel from an OBJ file in two passes over the same lines. The first counts
 * elements, creates the groups and reads the material libraries; the second sizes the arrays from
 * those counts and fills them. Because all counts are known before any face is read, a face may
 * name vertices that come later in the file. Indices in the model are 1-based, and entry 0 of each
 * array is a zero placeholder.
 */
#include "graphics/glmReader.h"

#include "graphics/objFaces.h"
#include "graphics/objLines.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <unordered_map>
#include <unordered_set>

namespace {
[[noreturn]] void failAtLine(const RenderModel& model, int line, const char* what) {
    std::fprintf(stderr, "glmReadOBJ() failed: %s in \"%s\", line %d.\n", what, model.pathname.c_str(), line);
    std::exit(1);
}

// "a/b.obj" gives "a" and "b.obj" gives ".". "/b.obj" gives an empty string, which still works
// because callers append "/" and the file name.
std::string directoryOf(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

// Groups by name (the first of a name), so many groups cost no more than
// reading them.
using GroupIndex = std::unordered_map<std::string, int>;

// The stored index is the group count before the push, which is the new group's position. It holds
// only while groups are appended and never reordered.
int findOrAddGroup(RenderModel& model, GroupIndex& groups, const std::string& name) {
    const auto [entry, added] = groups.emplace(name, model.numgroups());
    if (added) model.groups.push_back(GLMgroup{name, {}, {}, 0});
    return entry->second;
}

// The counting pass: vertices, normals and texture coordinates, the groups,
// and the material library. Groups are kept in creation order while reading.
// Each library reading replaces the materials, so the last one named is the
// one in force; every other library named is still read once, so a missing
// or malformed one is refused as before.
void firstPass(RenderModel& model, GroupIndex& groups, const std::vector<ObjLine>& lines) {
    std::unordered_set<std::string> libraries;
    std::string lastRead;
    for (const ObjLine& line : lines) {
        const std::string_view t = line.token;
        if (t[0] == 'v') {
            if (t == "v") ++model.numvertices;
            else if (t == "vn") ++model.numnormals;
            else if (t == "vt") ++model.numtexcoords;
            else {
                std::fprintf(stderr, "glmFirstPass(): Unknown token \"%s\".\n", std::string(t).c_str());
                std::exit(1);
            }
        } else if (t[0] == 'g') {
            // The key is the whole rest of the line, not its first word; secondPass must form it
            // in the same way, since it looks groups up with at().
            findOrAddGroup(model, groups, std::string(line.rest));
        } else if (t[0] == 'm') {
            model.mtllibname = firstWord(line.rest);
            // insert reports true only for a name not seen before, so a repeated library is not
            // read again here.
            if (libraries.insert(model.mtllibname).second) {
                glmReadMTL(model, model.mtllibname);
                lastRead = model.mtllibname;
            }
        }
    }
    // With libraries a, b, a in the file, a and b are each read once and b's materials are left in
    // place; a is then read again because it was named last.
    if (!libraries.empty() && lastRead != model.mtllibname) glmReadMTL(model, model.mtllibname);
}

// A file index made 1-based and in range, or the reading stops.
int checkedIndex(const RenderModel& model, const ObjLine& line, long long index, int count) {
    if (index < 1 || index > count) failAtLine(model, line.number, "face index out of range");
    return static_cast<int>(index);
}

// A triangle corner's three indices.
struct CornerIndices {
    // t and n are 0 when the face gives no texture coordinate or normal, which selects the
    // placeholder entry; v is at least 1.
    int v, t, n;
};

void setCorner(GLMtriangle& triangle, int slot, const CornerIndices& c) {
    triangle.vindices[slot] = c.v;
    triangle.tindices[slot] = c.t;
    triangle.nindices[slot] = c.n;
}

// A face of k corners adds k - 2 triangles and k edges. A quad gives triangles (c0, c1, c2) and
// (c0, c2, c3), and the edges 0-1, 1-2, 2-3 and 3-0.
void addFace(RenderModel& model, GLMgroup& group, const ObjLine& line) {
    std::vector<CornerIndices> corners;
    for (const ObjCorner& c : parseObjFace(line.rest))
        corners.push_back({checkedIndex(model, line, c.vertex, model.numvertices),
                           c.texCoord ? checkedIndex(model, line, c.texCoord, model.numtexcoords) : 0,
                           c.normal ? checkedIndex(model, line, c.normal, model.numnormals) : 0});
    const int k = static_cast<int>(corners.size());
    if (k < 3) failAtLine(model, line.number, "face with fewer than three corners");
    // Fan triangulation: (c0, c1, c2), then (c0, c_{j-1}, c_j).
    for (int j = 2; j < k; ++j) {
        GLMtriangle triangle;
        setCorner(triangle, 0, corners[0]);
        setCorner(triangle, 1, corners[j - 1]);
        setCorner(triangle, 2, corners[j]);
        // Taken before the push, the triangle count is the index the new triangle is about to get.
        group.triangles.push_back(model.numtriangles());
        model.triangles.push_back(triangle);
    }
    // Edges follow the polygon's outline, not the fan's inner diagonals; the modulo joins the last
    // corner back to the first.
    for (int c = 0; c < k; ++c) {
        group.edges.push_back(corners[c].v);
        group.edges.push_back(corners[(c + 1) % k].v);
    }
}

// `next` counts elements from 1, so with count 3 the first vertex fills floats 3 to 5. The first
// pass counted the same tokens, so the array has room for each of them.
void readNumbers(const RenderModel& model, const ObjLine& line, int count, std::vector<float>& array, int& next) {
    if (!readFiniteFloats(line.rest, count, &array[static_cast<std::size_t>(count) * next]))
        failAtLine(model, line.number, "missing or non-finite number");
    ++next;
}

void secondPass(RenderModel& model, const GroupIndex& groups, const std::vector<ObjLine>& lines) {
    // Built after firstPass, when the materials no longer change.
    const MaterialIndex materials(model);
    model.vertices.assign(3 * (static_cast<std::size_t>(model.numvertices) + 1), 0.0f);
    // Normals and texture coordinates stay empty when the file has none; reconcileDrawMode relies
    // on that to clear the smooth and texture bits.
    if (model.numnormals) model.normals.assign(3 * (static_cast<std::size_t>(model.numnormals) + 1), 0.0f);
    if (model.numtexcoords) model.texcoords.assign(2 * (static_cast<std::size_t>(model.numtexcoords) + 1), 0.0f);
    int nextVertex = 1, nextNormal = 1, nextTexCoord = 1;
    // Faces that come before the first group line go into "default".
    int group = groups.at("default");
    int material = 0;
    for (const ObjLine& line : lines) {
        const std::string_view t = line.token;
        if (t == "v") readNumbers(model, line, 3, model.vertices, nextVertex);
        else if (t == "vn") readNumbers(model, line, 3, model.normals, nextNormal);
        else if (t == "vt") readNumbers(model, line, 2, model.texcoords, nextTexCoord);
        else if (t[0] == 'g') {
            group = groups.at(std::string(line.rest));
            // The current material carries over into the group being entered. A group holds one
            // material, so the last assignment applies to all its triangles, including those read
            // earlier.
            model.groups[group].material = material;
        } else if (t[0] == 'u') {
            material = materials.find(firstWord(line.rest));
            model.groups[group].material = material;
        } else if (t[0] == 'f') {
            addFace(model, model.groups[group], line);
        }
    }
}
}  // namespace

std::unique_ptr<RenderModel> glmReadOBJ(const std::string& path) {
    std::vector<std::string> storage;
    std::vector<ObjLine> lines;
    if (!readObjLines(path, storage, lines)) {
        std::fprintf(stderr, "glmReadOBJ() failed: can't open data file \"%s\".\n", path.c_str());
        std::exit(1);
    }
    auto model = std::make_unique<RenderModel>();
    model->pathname = path;
    model->directory = directoryOf(path);
    // The default material must exist even without a library, because groups start with material
    // index 0.
    model->materials.resize(1);
    GroupIndex groups;
    // Created before the first pass, so it takes index 0 and secondPass can always find it.
    findOrAddGroup(*model, groups, "default");
    firstPass(*model, groups, lines);
    secondPass(*model, groups, lines);
    // Drawing walks the groups most recent first.
    std::reverse(model->groups.begin(), model->groups.end());
    return model;
}
