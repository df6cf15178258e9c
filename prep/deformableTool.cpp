/*
 * Turns the capsule's radius and length into a deformable tool and writes its files in one pass. A
 * volume mesh gives the modes, and those same modes then feed the surface matrix, the cubic
 * polynomial and the proxy matrices, so these files belong together and must come from one run.
 * Each step returns an empty string or an error, and later steps run only while it is empty. The
 * summary is filled along the way, so after a failure it may be only partly set.
 */
#include "prep/deformableTool.h"

#include <cstdio>

#include "geometry/distanceGrid.h"
#include "io/outputFile.h"
#include "io/matrixFile.h"
#include "mesh/polygonMesh.h"
#include "prep/configFiles.h"
#include "prep/gradientModes.h"
#include "prep/modalAnalysis.h"
#include "prep/objWriter.h"
#include "prep/pointShell.h"
#include "prep/reducedPolynomial.h"
#include "prep/sceneFiles.h"
#include "prep/tetSurface.h"

namespace {

std::string number(double v) {
    char text[40];
    std::snprintf(text, sizeof text, "%.9g", v);
    return text;
}

// The domain's modal files are read as doubles.
std::string writeDoubleMatrix(const std::string& path, const Eigen::MatrixXd& m) {
    // Eigen stores a MatrixXd column by column without gaps, so its data can be passed on as it
    // is, with no copy.
    return writeMatrixDouble(path.c_str(), static_cast<int>(m.rows()), static_cast<int>(m.cols()), m.data()) == 0
               ? std::string()
               : "cannot write " + path;
}

// The hand holds the tool's top quarter.
std::vector<bool> heldVertices(const TetMesh& mesh) {
    // The mesh needs at least one vertex. With y running from -2 to 2 the limit is 2 - 0.25 * 4 =
    // 1, so vertices at y = 1 and above are held.
    double lo = mesh.vertices[0].y, hi = lo;
    for (const Vec3d& v : mesh.vertices) lo = std::min(lo, v.y), hi = std::max(hi, v.y);
    std::vector<bool> held(mesh.numVertices());
    for (int i = 0; i < mesh.numVertices(); ++i) held[i] = mesh.vertices[i].y >= hi - 0.25 * (hi - lo);
    return held;
}

// The OBJ file and the distance field are made from the same positions and triangles, which keeps
// the two in the same coordinates.
std::string writeSurfaceAndField(const std::string& dir, const TetSurface& surface, int fieldResolution) {
    std::string e = writeObj((dir + "/tool.obj").c_str(), surface.positions, surface.triangles);
    if (!e.empty()) return e;
    std::vector<std::vector<int>> faces;
    for (const auto& t : surface.triangles) faces.push_back({t[0], t[1], t[2]});
    PolygonMesh mesh(surface.positions, faces);
    DistanceGrid field;
    // The limits 80 and 10 are the triangles per cell and the octree depth that
    // levelSetSurface.cpp also uses.
    if (int code = field.buildSignedField(mesh, fieldResolution, 80, 10); code != 0)
        return "the deformable tool's distance field could not be computed (code " + std::to_string(code) + ")";
    return field.save((dir + "/tool.dist").c_str(), false) == 0 ? std::string() : "cannot write " + dir + "/tool.dist";
}

std::string writeDomain(const std::string& dir, const TetMesh& mesh, const ElementGeometry& geometry,
                        const Eigen::MatrixXd& U, const DeformableToolOptions& o, DeformableToolSummary& s) {
    // The order of this list ties the domain's files together: proxy j is vertex j of the OBJ
    // file, rows 3j to 3j+2 of phi and rows 9j to 9j+8 of psi. Reordering one means reordering all
    // three.
    const std::vector<int> proxies = spreadVertices(mesh, o.proxies);
    s.numProxies = static_cast<int>(proxies.size());
    std::vector<Vec3d> positions;
    for (int v : proxies) positions.push_back(mesh.vertices[v]);
    // The proxies are bare points, so the triangle list is empty.
    std::string e = writeObj((dir + "/toolDomain0.proxy.obj").c_str(), positions, {});
    if (e.empty()) e = writeDoubleMatrix(dir + "/toolDomain0.phi", vertexModes(U, proxies));
    if (e.empty()) e = writeDoubleMatrix(dir + "/toolDomain0.psi", vertexGradientModes(mesh, geometry, U, proxies));
    if (e.empty())
        e = writeOptionFile(dir + "/toolDomain0.domain", "The deformable tool's domain.",
                            {{"distanceField", "tool.dist"},
                             {"deformableProxyShellFilename", "toolDomain0.proxy.obj"},
                             {"proxyShellModesFilename", "toolDomain0.phi"},
                             {"proxyShellDeformationGradientModesFilename", "toolDomain0.psi"},
                             {"K", std::to_string(o.neighbours)}});
    // The domain list comes last, once the domain file it names and the files that one refers to
    // have been written.
    if (e.empty()) {
        const std::string path = dir + "/tool.domains";
        AtomicOutputFile out(path);
        const bool ok = out.file() && std::fprintf(out.file(), "1\ntoolDomain0.domain\n") > 0;
        if (!(ok && out.commit())) return "cannot write " + path;
    }
    return e;
}

}  // namespace

std::string writeDeformableTool(const std::string& dir, double radius, double length, int fieldResolution,
                                const DeformableToolOptions& o, DeformableToolSummary& s) {
    // The middle value is half the height of a capsule whose straight part is length: radius 0.01
    // and length 0.06 give 0.04, along the y axis that heldVertices measures.
    TetMesh mesh = blobTetMesh({radius, radius + 0.5 * length, radius}, o.elements);
    s.numVertices = mesh.numVertices();
    s.numTets = mesh.numTets();
    const ElementGeometry geometry = computeElementGeometry(mesh);
    Modes modes;
    std::string e = computeModes(assembleStiffness(mesh, geometry, o.material),
                                 assembleLumpedMass(mesh, geometry, o.material), heldVertices(mesh), o.modes, modes);
    if (!e.empty()) return "the deformable tool's modes: " + e;
    s.numModes = static_cast<int>(modes.U.cols());
    // Needs at least one mode, so it has to stay after the error check above.
    s.baseFrequency = modes.frequencies()[0];
    const TetSurface surface = extractSurface(mesh);
    e = writeSurfaceAndField(dir, surface, fieldResolution);
    // Uses the surface object that tool.obj was written from, so the rows follow that file's
    // vertices.
    if (e.empty()) e = writeFloatMatrix(dir + "/tool.U", surfaceModes(surface, modes.U));
    if (e.empty()) {
        // The polynomial is scaled by one over the base frequency squared, 0.0004 for 50 Hz, and
        // ddf.config records the same frequency below. Changing one without the other would make
        // the two disagree.
        const ReducedPolynomial p = computeReducedPolynomial(mesh, geometry, o.material, modes.U,
                                                             1.0 / (s.baseFrequency * s.baseFrequency));
        e = writeCubicPolynomial((dir + "/tool.cubic").c_str(), p);
    }
    if (e.empty()) e = writeDomain(dir, mesh, geometry, modes.U, o, s);
    if (e.empty())
        e = writeOptionFile(dir + "/ddf.config", "The held tool's deformable distance field.",
                            {{"modesFilename", "tool.U"},
                             {"cubicPolynomialFilename", "tool.cubic"},
                             {"dampingMassCoef", "0"},
                             {"dampingStiffnessCoef", "0.005"},
                             {"deformableObjectCompliance", number(o.compliance)},
                             {"baseFrequency", number(s.baseFrequency)},
                             {"renderOnGPU", "1"},
                             {"domainListFilename", "tool.domains"}});
    return e;
}
