#pragma once
// The OBJ parser behind PolygonMesh's file constructor: reads one file line by
// line into the mesh's members, then checks the face indices against the
// elements read.

#include "mesh/polygonMesh.h"

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class ObjReader {
public:
    ObjReader(PolygonMesh& mesh, const std::string& filename, bool verbose);
    void read();

private:
    // Where a face came from, for the error text of a bad index.
    struct FaceSource {
        int group;
        int face;
        unsigned int line;
    };

    void parseLine(const std::string& line);
    void parseFace(const std::string& line, std::size_t tokensStart);
    FaceVertex parseFaceToken(const std::string& token) const;
    void selectGroup(const std::string& name);
    void useMaterial(const std::string& name);
    void ignoreLine(const std::string& line);
    void ensureGroup(int materialIndex);
    void indexMaterialsFrom(int first);
    void checkFaceIndices() const;
    void printStatistics() const;
    [[noreturn]] void throwAtLine(const std::string& reason) const;

    PolygonMesh& mesh_;
    const std::string& filename_;
    bool verbose_;
    int currentGroup_ = 0;
    int currentMaterial_ = 0;
    int ignoredLines_ = 0;
    unsigned int lineNumber_ = 0;
    int facesRead_ = 0;
    std::vector<FaceSource> faceSources_;
    // Name lookups in constant time, so many groups, materials or library
    // lines cost no more than reading them.
    std::unordered_map<std::string, int> groupIndex_;
    std::unordered_map<std::string, int> materialIndex_;  // the first of a name
    std::unordered_set<std::string> librariesRead_;
};
