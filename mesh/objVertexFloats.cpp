/*
 * Loads the mesh with PolygonMesh and flattens its vertices to x, y, z floats in vertex order;
 * every failure prints a message and exits with status 1.
 */
#include "mesh/objVertexFloats.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "mesh/polygonMesh.h"

std::vector<float> readObjVertexFloatsOrExit(const char* path, bool verbose) {
    try {
        PolygonMesh mesh(path, verbose);
        std::vector<float> positions;
        positions.reserve(3 * static_cast<std::size_t>(mesh.numVertices()));
        for (int v = 0; v < mesh.numVertices(); ++v)
            for (int a = 0; a < 3; ++a) {
                // Tested as a double, before the cast narrows it. The message adds 1 to v because
                // OBJ files count vertices from 1.
                if (std::fabs(mesh.vertex(v)[a]) > FLT_MAX) {
                    std::printf("Error: vertex %d of %s has a coordinate too large for a float.\n", v + 1, path);
                    std::exit(1);
                }
                positions.push_back(static_cast<float>(mesh.vertex(v)[a]));
            }
        return positions;
    } catch (const ObjFileException&) {
        // The exception printed its reason when it was made.
        std::printf("Error loading %s.\n", path);
        std::exit(1);
    }
}
