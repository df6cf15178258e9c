#include "prep/scenePreparation.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>

#include "geometry/distanceFieldComputation.h"
#include "geometry/distanceGrid.h"
#include "prep/configFiles.h"
#include "prep/demoTrajectory.h"
#include "prep/modalAnalysis.h"
#include "prep/nestedPointTree.h"
#include "prep/objWriter.h"
#include "prep/pointShell.h"
#include "prep/progressBar.h"
#include "prep/reducedPolynomial.h"
#include "prep/rigidTool.h"
#include "prep/sceneFiles.h"
#include "prep/shapeMeshing.h"
#include "prep/soundData.h"

namespace fs = std::filesystem;

namespace {
// Node budget per servo tick: what the traversal evaluates in well under a
// millisecond here.
constexpr int kMaxProcessedNodes = 4000;

// Runs one step, timing it into the summary; the step returns an empty
// string or its error.
bool step(PrepSummary& summary, const char* name, const std::function<std::string()>& body) {
    std::printf("%s...\n", name);
    std::fflush(stdout);
    auto start = std::chrono::steady_clock::now();
    std::string error = body();
    summary.stepSeconds.emplace_back(name, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    if (!error.empty()) std::fprintf(stderr, "Error: %s.\n", error.c_str());
    return error.empty();
}

// The point-shell point on the upper side of the object nearest (across)
// to where the tool should press: the free end of an anchored bar, the
// middle of anything else.
Vec3d contactTarget(const PointShell& shell, const Vec3d& lo, const Vec3d& hi, bool bar) {
    Vec3d aim{bar ? lo.x + 0.8 * (hi.x - lo.x) : 0.5 * (lo.x + hi.x), hi.y, 0.5 * (lo.z + hi.z)};
    int best = -1;
    double bestDistance = 0.0;
    for (int p = 0; p < shell.size(); ++p) {
        if (shell.normals[p].y < 0.7) continue;
        double d = std::hypot(shell.positions[p].x - aim.x, shell.positions[p].z - aim.z) - 1e-3 * shell.positions[p].y;
        if (best < 0 || d < bestDistance) best = p, bestDistance = d;
    }
    if (best < 0)  // nothing faces up: press the top of the box
        return aim;
    return shell.positions[best];
}

long long folderBytes(const std::string& dir) {
    long long total = 0;
    for (const auto& entry : fs::recursive_directory_iterator(dir))
        if (entry.is_regular_file()) total += static_cast<long long>(entry.file_size());
    return total;
}

// Moves the finished work folder onto the destination, replacing an older
// scene only once the new one is complete.
std::string publish(const std::string& work, const std::string& out) {
    std::error_code ec;
    std::string old = out + ".old-" + std::to_string(getpid());
    bool hadOld = fs::exists(out);
    if (hadOld) fs::rename(out, old, ec);
    if (ec) return "cannot move the old " + out + " aside: " + ec.message();
    fs::rename(work, out, ec);
    if (ec) return "cannot rename " + work + " to " + out + ": " + ec.message();
    if (hadOld) fs::remove_all(old, ec);
    return {};
}

struct Work {
    Work(const PrepOptions& options, std::string folder) : o(options), dir(std::move(folder)) {}
    const PrepOptions& o;
    std::string dir;
    TetMesh mesh;
    ElementGeometry geometry;
    std::vector<bool> fixed;
    Modes modes;
    TetSurface surface;
    Eigen::MatrixXd surfaceU;
    PointShell shell;
    SceneLayout layout;
    Vec3d lo, hi;

    std::string path(const char* name) const { return dir + "/" + name; }
};

std::string solveModes(Work& w, PrepSummary& s) {
    w.geometry = computeElementGeometry(w.mesh);
    w.fixed = fixedVertices(w.o, w.mesh, s.numFixed);
    Eigen::SparseMatrix<double> K = assembleStiffness(w.mesh, w.geometry, w.o.material);
    Eigen::VectorXd mass = assembleLumpedMass(w.mesh, w.geometry, w.o.material);
    ProgressBar bar("Modes");
    bar.update(0, 1);
    std::string error = computeModes(K, mass, w.fixed, w.o.modes, w.modes);
    bar.update(1, 1);
    bar.finish();
    if (!error.empty()) return error;
    Eigen::VectorXd f = w.modes.frequencies();
    s.frequencies.assign(f.data(), f.data() + f.size());
    w.surface = extractSurface(w.mesh);
    w.surfaceU = surfaceModes(w.surface, w.modes.U);
    s.numSurfaceVertices = w.surface.numVertices();
    s.numSurfaceTriangles = w.surface.numTriangles();
    std::string e = writeObj(w.path("deformable.obj").c_str(), w.surface.positions, w.surface.triangles);
    return e.empty() ? writeFloatMatrix(w.path("deformable.U"), w.surfaceU) : e;
}

std::string writePolynomial(Work& w, const PrepSummary& s) {
    ProgressBar bar("Reduced polynomial");
    const double baseFrequency = s.frequencies[0];
    ReducedPolynomial p = computeReducedPolynomial(w.mesh, w.geometry, w.o.material, w.modes.U,
                                                   1.0 / (baseFrequency * baseFrequency),
                                                   [&](int done, int total) { bar.update(done, total); });
    bar.finish();
    return writeCubicPolynomial(w.path("deformable.cubic").c_str(), p);
}

std::string writePointShell(Work& w, PrepSummary& s) {
    w.shell = samplePointShell(w.surface, w.o.points);
    s.numPoints = w.shell.size();
    Eigen::MatrixXd Up = pointShellModes(w.shell, w.surface, w.surfaceU);
    Eigen::MatrixXd C = normalCorrection(w.shell, w.surface, w.surfaceU);
    std::string e = writeObj(w.path("pointShell.obj").c_str(), w.shell.positions, {});
    // The system negates the normals it loads; the file holds the outward ones.
    if (e.empty()) e = writeNormalsFile(w.path("pointShell.normals"), w.shell.normals);
    if (e.empty()) e = writeFloatMatrix(w.path("pointShell.U"), Up);
    if (e.empty()) e = writeFloatMatrix(w.path("pointShell.normalCorrection"), C);
    return e;
}

std::string writeTree(Work& w, PrepSummary& s) {
    NestedPointTree tree = buildNestedPointTree(w.shell.positions, w.surface.totalArea());
    s.numTreeLevels = static_cast<int>(tree.nodesPerLevel.size());
    s.numTreeNodes = static_cast<int>(tree.nodes.size());
    return writeTreeFile(w.path("pointShell.bdtree").c_str(), tree);
}

std::string writeRigidTool(Work& w, PrepSummary& s) {
    const Vec3d extent = w.hi - w.lo;
    const double size = std::max({extent.x, extent.y, extent.z});
    double radius = w.o.toolRadius > 0 ? w.o.toolRadius : 0.06 * size;
    double length = w.o.toolLength > 0 ? w.o.toolLength : 2 * radius;
    w.layout = makeSceneLayout(w.lo, w.hi, contactTarget(w.shell, w.lo, w.hi, w.o.shape == Shape::Bar), radius, length);
    PolygonMesh tool = makeCapsuleMesh(radius, length);
    std::vector<Vec3d> vertices;
    std::vector<std::array<int, 3>> triangles;
    for (int v = 0; v < tool.numVertices(); ++v) vertices.push_back(tool.vertex(v));
    for (int g = 0; g < tool.numGroups(); ++g)
        for (const Face& f : tool.group(g).faces)
            triangles.push_back({f[0].positionIndex, f[1].positionIndex, f[2].positionIndex});
    std::string e = writeObj(w.path("tool.obj").c_str(), vertices, triangles);
    if (!e.empty()) return e;
    setDistanceFieldThreads(w.o.threads);
    DistanceGrid field;
    if (int code = field.buildSignedField(tool, w.o.fieldResolution, 80, 10); code != 0)
        return "the tool's distance field could not be computed (code " + std::to_string(code) + ")";
    s.fieldResolution = w.o.fieldResolution;
    return field.save(w.path("tool.dist").c_str(), false) == 0 ? std::string() : "cannot write " + w.path("tool.dist");
}

std::string writeConfiguration(Work& w, const PrepSummary& s) {
    SceneSettings settings;
    settings.layout = w.layout;
    settings.baseFrequency = s.frequencies[0];
    settings.maxNumProcessedNodes = std::min(kMaxProcessedNodes, s.numTreeNodes);
    settings.withSound = w.o.sound;
    std::string e = writeConfigurationFiles(w.dir, settings, w.o.modes);
    if (e.empty() && w.o.sound) {
        Eigen::Map<const Eigen::VectorXd> f(s.frequencies.data(), static_cast<Eigen::Index>(s.frequencies.size()));
        e = writeSoundFiles(w.dir, w.surfaceU, f, w.shell, w.surface);
    }
    if (!e.empty()) return e;
    DemoTrajectory t = makeDemoTrajectory(w.layout, 0.4 * w.layout.toolRadius, -0.15 * (w.hi.x - w.lo.x));
    Eigen::MatrixXd columns = Eigen::Map<const Eigen::MatrixXf>(t.columns.data(), 16, t.numTicks()).cast<double>();
    return writeFloatMatrix(w.path("demoTrajectory.matrix"), columns);
}

int runSteps(Work& w, PrepSummary& s) {
    const PrepOptions& o = w.o;
    bool ok = step(s, "Volume mesh", [&] {
        std::string e = makeVolumeMesh(o, w.dir, w.mesh);
        s.numVertices = w.mesh.numVertices();
        s.numTets = w.mesh.numTets();
        return e;
    });
    ok = ok && step(s, "Linear modes", [&] { return solveModes(w, s); });
    if (ok) {
        w.lo = w.hi = w.mesh.vertices[0];
        for (const Vec3d& v : w.mesh.vertices)
            for (int a = 0; a < 3; ++a) w.lo[a] = std::min(w.lo[a], v[a]), w.hi[a] = std::max(w.hi[a], v[a]);
    }
    ok = ok && step(s, "Reduced polynomial", [&] { return writePolynomial(w, s); });
    ok = ok && step(s, "Point shell", [&] { return writePointShell(w, s); });
    ok = ok && step(s, "BD-Tree", [&] { return writeTree(w, s); });
    ok = ok && step(s, "Rigid tool and distance field", [&] { return writeRigidTool(w, s); });
    ok = ok && step(s, "Configuration, sound and trajectory", [&] { return writeConfiguration(w, s); });
    return ok ? 0 : 1;
}
}  // namespace

int prepareScene(const PrepOptions& o, PrepSummary& summary) {
    if (o.shape == Shape::Obj) {
        std::string e = checkObjInput(o.objPath);
        if (!e.empty()) {
            std::fprintf(stderr, "Error: %s.\n", e.c_str());
            return 1;
        }
    }
    std::string out = fs::path(o.out).lexically_normal().string();
    if (!out.empty() && out.back() == '/') out.pop_back();
    Work w(o, out + ".partial-" + std::to_string(getpid()));
    std::error_code ec;
    fs::remove_all(w.dir, ec);
    if (!fs::create_directories(w.dir, ec)) {
        std::fprintf(stderr, "Error: cannot create %s: %s.\n", w.dir.c_str(), ec.message().c_str());
        return 1;
    }
    int status = runSteps(w, summary);
    if (status == 0) {
        summary.bytesWritten = folderBytes(w.dir);
        std::string e = publish(w.dir, out);
        if (!e.empty()) {
            std::fprintf(stderr, "Error: %s.\n", e.c_str());
            status = 1;
        }
    }
    if (status != 0) fs::remove_all(w.dir, ec);
    return status;
}

void printSummary(const PrepSummary& s, const std::string& out) {
    std::printf("\nScene written to %s (%.1f MB)\n", out.c_str(), s.bytesWritten / 1e6);
    std::printf("Volume mesh: %d vertices (%d fixed), %d tetrahedra\n", s.numVertices, s.numFixed, s.numTets);
    std::printf("Surface: %d vertices, %d triangles\n", s.numSurfaceVertices, s.numSurfaceTriangles);
    std::printf("Point shell: %d points; BD-Tree: %d levels, %d nodes\n", s.numPoints, s.numTreeLevels, s.numTreeNodes);
    std::printf("Modes: %zu; distance field: %d^3\n", s.frequencies.size(), s.fieldResolution);
    double total = 0.0;
    for (const auto& [name, seconds] : s.stepSeconds) {
        std::printf("  %-38s %8.2f s\n", name.c_str(), seconds);
        total += seconds;
    }
    std::printf("  %-38s %8.2f s\n", "Total", total);
    std::printf("Frequencies (Hz):");
    for (std::size_t i = 0; i < std::min<std::size_t>(s.frequencies.size(), 10); ++i) std::printf(" %.4g", s.frequencies[i]);
    std::printf("\n");
}
