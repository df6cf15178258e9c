/*
 * Reads an MTL file word by word: properties collect in one current material, which is appended
 * when the next one starts or the input ends. Properties that come before the first material are
 * dropped.
 */
#include "mesh/mtlReader.h"

#include "io/regularFile.h"

#include <cstdio>
#include <fstream>
#include <limits>

std::string materialLibraryPath(const std::string& objFilename, const std::string& libraryName) {
    // Either slash ends the directory: "models/a.obj" with "b.mtl" gives "models/b.mtl".
    std::size_t slash = objFilename.find_last_of("\\/");
    std::string directory = slash == std::string::npos ? "." : objFilename.substr(0, slash);
    return directory + "/" + libraryName;
}

namespace {
Material newMaterial(const std::string& name) {
    Material m;
    m.name = name;
    m.ambient = {0.1, 0.1, 0.1};
    m.diffuse = {0.5, 0.5, 0.5};
    m.specular = {0.0, 0.0, 0.0};
    m.shininess = 65.0;
    return m;
}

Vec3d readColour(std::istream& in) {
    Vec3d c;
    in >> c.x >> c.y >> c.z;
    return c;
}
}  // namespace

void readMaterialLibrary(const std::string& path, std::vector<Material>& materials) {
    // A directory would read as an empty library; a device may never end.
    std::ifstream in(path);
    if (!in || !isRegularFile(path.c_str())) {
        std::fprintf(stderr, "glmReadMTL() failed: can't open material file %s.\n", path.c_str());
        throw ObjFileException("Failed to open material file '" + path + "'");
    }
    bool reading = false;
    Material current;
    std::string keyword;
    while (in >> keyword) {
        // Only the first letter is tested, and its case counts, so "Ns" does not start a material.
        if (keyword[0] == 'n') {
            if (reading) materials.push_back(current);
            std::string name;
            in >> name;
            current = newMaterial(name);
            reading = true;
        } else if (keyword == "Ka") {
            current.ambient = readColour(in);
        } else if (keyword == "Kd") {
            current.diffuse = readColour(in);
        } else if (keyword == "Ks") {
            current.specular = readColour(in);
        } else if (keyword == "Ns") {
            double ns = 0.0;
            in >> ns;
            // An exponent of 500 is stored as 64.
            current.shininess = ns * 0.128;
        } else {
            in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');  // the whole line, however long
        }
        // After "Kd red 0 0" reading goes on at "red", whose line is then skipped as unknown. At
        // the end of the input the failure stays set, which ends the loop.
        if (in.fail() && !in.eof()) in.clear();  // a malformed number: go on with the next word
    }
    if (reading) materials.push_back(current);
}
