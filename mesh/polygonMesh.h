#pragma once
// A polygonal surface mesh read from an OBJ file (with its MTL material
// libraries): positions, texture coordinates, normals, named groups of faces
// and materials, plus the derived data the geometric algorithms need (the
// bounding box and the pseudonormals). Errors in the input throw
// ObjFileException.

#include "mesh/objFileException.h"
#include "mesh/vec3d.h"

#include <string>
#include <utility>
#include <vector>

struct Material {
    std::string name;
    Vec3d ambient, diffuse, specular;
    double shininess = 0.0;
};

// One corner of a face. Indices are 0-based; an index whose flag is false is 0.
struct FaceVertex {
    int positionIndex = 0;
    bool hasTextureCoordinate = false;
    int textureCoordinateIndex = 0;
    bool hasNormal = false;
    int normalIndex = 0;
};

// The corners of a face, in file order.
using Face = std::vector<FaceVertex>;

struct Group {
    std::string name;
    int materialIndex = 0;
    std::vector<Face> faces;
};

// Key of an undirected edge: (smaller vertex index, larger vertex index).
using EdgeKey = std::pair<int, int>;

class PolygonMesh {
public:
    // Reads an OBJ file; with verbose false no progress or warning text is
    // printed. Throws ObjFileException on any error, including face indices
    // outside the elements read and a file without vertices.
    PolygonMesh(const std::string& filename, bool verbose);
    // A mesh of one group "default" (material "default") whose faces are the
    // given triangles of position indices. Throws ObjFileException when an
    // index is out of range or there are no vertices.
    PolygonMesh(std::vector<Vec3d> vertices, const std::vector<std::vector<int>>& faces);

    // Counts and elements.
    int numVertices() const { return static_cast<int>(vertices_.size()); }
    const Vec3d& vertex(int i) const { return vertices_[i]; }
    int numNormals() const { return static_cast<int>(normals_.size()); }
    const Vec3d& normal(int i) const { return normals_[i]; }
    int numTextureCoordinates() const { return static_cast<int>(textureCoordinates_.size()); }
    const Vec3d& textureCoordinate(int i) const { return textureCoordinates_[i]; }
    int numMaterials() const { return static_cast<int>(materials_.size()); }
    const Material& material(int i) const { return materials_[i]; }
    int numGroups() const { return static_cast<int>(groups_.size()); }
    const Group& group(int g) const { return groups_[g]; }
    int numFaces() const;  // over all groups
    Face face(int group, int face) const { return groups_[group].faces[face]; }

    // Bounding data of the vertices.
    const Vec3d& boxMin() const { return boxMin_; }
    const Vec3d& boxMax() const { return boxMax_; }
    const Vec3d& center() const { return center_; }
    const Vec3d& halfSize() const { return halfSize_; }
    double diameter() const { return diameter_; }
    // A cube about the center with half-side factor * the largest half size.
    void computeCubeBox(double factor, Vec3d& cubeMin, Vec3d& cubeMax) const;

    // True when every face has exactly 3 corners (also when there are none).
    bool isTriangular() const;
    // Replaces every face of more than 3 corners by a fan: the first triangle
    // in place, the others appended to the end of the same group.
    void triangulate();
    // Removes faces of zero area, faces that repeat a position index and faces
    // of fewer than 3 corners; returns how many were removed.
    int dropZeroAreaFaces();
    // Reverses the corner order of one face (the half-edge construction
    // orients faces coherently this way).
    void reverseFace(int group, int face);

    // Pseudonormals (fatal on faces of zero area).
    void computeVertexPseudonormals();
    void computeEdgePseudonormals();
    const Vec3d& vertexPseudonormal(int i) const { return vertexPseudonormals_[i]; }
    // 0 and the normal of edge {i, j} (either order), or 1 when it has none.
    int edgePseudonormal(int i, int j, Vec3d& normal) const;

private:
    friend class ObjReader;

    PolygonMesh() = default;
    void computeBoundingData();
    // The unit normal of the first three corners; not-a-number components
    // for a face of zero area or of fewer than three corners.
    Vec3d faceNormal(const Face& face) const;

    std::vector<Material> materials_;
    std::vector<Group> groups_;
    std::vector<Vec3d> vertices_;
    std::vector<Vec3d> textureCoordinates_;
    std::vector<Vec3d> normals_;
    double diameter_ = 0.0;
    Vec3d boxMin_, boxMax_;
    Vec3d center_, halfSize_;
    std::vector<Vec3d> vertexPseudonormals_;
    // Edge pseudonormals by the edge's smaller vertex i: entries
    // edgeStart_[i] to edgeStart_[i + 1] - 1 name the other vertex, in
    // increasing order, and hold the normal.
    std::vector<int> edgeStart_;
    std::vector<int> edgeOther_;
    std::vector<Vec3d> edgePseudonormals_;
};
