#include "prep/scenePreparation.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <new>
#include <optional>

#include <malloc.h>
#include <sys/resource.h>

#include "geometry/bdTree.h"
#include "geometry/distanceFieldComputation.h"
#include "geometry/distanceGrid.h"
#include "geometry/fastDistanceField.h"
#include "geometry/radiusCorrectionStartup.h"
#include "io/progressBar.h"
#include "io/blockParallel.h"
#include "prep/cluster.h"
#include "prep/configFiles.h"
#include "prep/demoTrajectory.h"
#include "prep/firstTouch.h"
#include "prep/modalAnalysis.h"
#include "prep/modalDerivatives.h"
#include "prep/nestedPointTree.h"
#include "prep/objWriter.h"
#include "prep/pointShell.h"
#include "prep/pressResponse.h"
#include "prep/reducedPolynomial.h"
#include "prep/rigidTool.h"
#include "prep/sceneFiles.h"
#include "prep/sceneFolder.h"
#include "prep/shapeMeshing.h"
#include "prep/soundData.h"

namespace fs = std::filesystem;

namespace {
// Node budget per servo tick: what the traversal evaluates in well under a
// millisecond here.
constexpr int kMaxProcessedNodes = 4000;
// The simulated device's force limit (N).
constexpr double kDeviceForceLimit = 8.5;
// The demo's press force stays within this range (N); its twist (degrees).
constexpr double kDemoForceLow = 2.0, kDemoForceHigh = 4.0;
constexpr double kDemoTwistDegrees = 20.0;
// The steady press holds a fifth more than the force of a dent of a tenth of
// the height, so its dent passes that tenth; it holds for several times the
// settling time of the lowest, lightly damped mode.
constexpr double kSteadyPressOverDentForce = 1.2;
constexpr double kSteadyPressSeconds = 4.0;

// Colours: a soft warm object, a steel-blue tool.
const ObjMaterial kObjectMaterial{"deformable", {0.25, 0.12, 0.08}, {0.9, 0.45, 0.3}, {0.3, 0.3, 0.3}, 30};
const ObjMaterial kToolMaterial{"tool", {0.1, 0.12, 0.15}, {0.45, 0.55, 0.7}, {0.8, 0.8, 0.8}, 90};

// The largest resident memory of this process since the last reset (Linux
// keeps the peak and lets a process reset its own); without the reset, the
// peak of the whole run so far. Memory freed by a step goes back to the
// system first, so the next step's peak is its own.
void resetPeakResident() {
    malloc_trim(0);
    if (std::FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
}

double peakResidentMB() {
    double kB = 0.0;
    if (std::FILE* f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, f))
            if (std::sscanf(line, "VmHWM: %lf", &kB) == 1) break;
        std::fclose(f);
    }
    return kB / 1024.0;
}

// CPU seconds of every thread of this process so far: a step's work
// whatever the load of the machine.
double processCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + 1e-6 * (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

// Runs one step, timing it into the summary; the step returns an empty
// string or its error.
bool step(PrepSummary& summary, const char* name, const std::function<std::string()>& body) {
    std::printf("%s...\n", name);
    std::fflush(stdout);
    resetPeakResident();
    const double cpuStart = processCpuSeconds();
    auto start = std::chrono::steady_clock::now();
    std::string error = body();
    summary.stepSeconds.emplace_back(name, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    summary.stepCpuSeconds.push_back(processCpuSeconds() - cpuStart);
    summary.peakResidentMB.push_back(peakResidentMB());
    if (!error.empty()) std::fprintf(stderr, "Error: %s.\n", error.c_str());
    return error.empty();
}

// The point-shell point on the upper side of the object nearest (across)
// to where the tool should press: the free end of an anchored bar, the
// middle of anything else. When nothing faces up, the highest point near it.
int contactTarget(const PointShell& shell, const Vec3d& lo, const Vec3d& hi, bool bar) {
    Vec3d aim{bar ? lo.x + 0.8 * (hi.x - lo.x) : 0.5 * (lo.x + hi.x), hi.y, 0.5 * (lo.z + hi.z)};
    int best = -1;
    double bestDistance = 0.0;
    for (double facingUp : {0.7, -1.0}) {
        for (int p = 0; p < shell.size(); ++p) {
            if (shell.normals[p].y < facingUp) continue;
            double d = std::hypot(shell.positions[p].x - aim.x, shell.positions[p].z - aim.z) - 1e-3 * shell.positions[p].y;
            if (best < 0 || d < bestDistance) best = p, bestDistance = d;
        }
        if (best >= 0) break;
    }
    return best;
}

long long folderBytes(const std::string& dir) {
    long long total = 0;
    for (const auto& entry : fs::recursive_directory_iterator(dir))
        if (entry.is_regular_file()) total += static_cast<long long>(entry.file_size());
    return total;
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
    Eigen::SparseMatrix<double> stiffness;
    Eigen::MatrixXd surfaceU;
    PointShell shell;
    Eigen::MatrixXd pointU;
    int target = 0;  // the pressed point of the shell
    SceneLayout layout;
    double voxelSize = 0.0, touchDescent = 0.0;  // scene units
    Vec3d lo, hi;

    std::string path(const char* name) const { return dir + "/" + name; }
};

// Rank 0 sends the volume mesh and the modes to the other ranks of a job
// (nothing to do alone); they receive them with the same calls.
void shareMesh(TetMesh& mesh) {
    cluster::broadcast(mesh.vertices);
    cluster::broadcast(mesh.tets);
}

void shareModes(Eigen::MatrixXd& U) {
    long long size[2] = {U.rows(), U.cols()};
    cluster::broadcast(size, sizeof size);
    U.resize(size[0], size[1]);
    cluster::broadcast(U.data(), static_cast<std::size_t>(U.size()) * sizeof(double));
}

void boundingBox(const TetMesh& mesh, Vec3d& lo, Vec3d& hi) {
    lo = hi = mesh.vertices[0];
    for (const Vec3d& v : mesh.vertices)
        for (int a = 0; a < 3; ++a) lo[a] = std::min(lo[a], v[a]), hi[a] = std::max(hi[a], v[a]);
}

std::string solveModes(Work& w, PrepSummary& s) {
    ProgressBar bar("Modes");
    bar.phase("assembly");
    bar.update(0, 1);
    w.geometry = computeElementGeometry(w.mesh);
    w.fixed = fixedVertices(w.o, w.mesh, s.numFixed);
    w.stiffness = assembleStiffness(w.mesh, w.geometry, w.o.material);
    const Eigen::SparseMatrix<double>& K = w.stiffness;
    Eigen::VectorXd mass = assembleLumpedMass(w.mesh, w.geometry, w.o.material);
    bar.update(1, 1);
    std::string error = computeModes(K, mass, w.fixed, w.o.modes - w.o.derivatives, w.modes, &bar);
    if (error.empty() && w.o.derivatives > 0)
        error = appendModalDerivatives(w.mesh, w.geometry, w.o.material, mass, w.fixed, w.o.derivatives, w.modes,
                                       &bar);
    w.modes.stiffnessFactor.reset();
    bar.finish();
    if (!error.empty()) return error;
    shareModes(w.modes.U);
    Eigen::VectorXd f = w.modes.frequencies();
    s.numModes = static_cast<int>(w.modes.U.cols());
    s.frequencies.assign(f.data(), f.data() + f.size());
    w.surface = extractSurface(w.mesh);
    w.surfaceU = surfaceModes(w.surface, w.modes.U);
    s.numSurfaceVertices = w.surface.numVertices();
    s.numSurfaceTriangles = w.surface.numTriangles();
    std::string e = writeShadedObj(w.path("deformable.obj"), w.surface.positions, w.surface.triangles, kObjectMaterial);
    return e.empty() ? writeFloatMatrix(w.path("deformable.U"), w.surfaceU) : e;
}

std::string writePolynomial(Work& w, const PrepSummary& s) {
    ProgressBar bar("Reduced polynomial");
    const double baseFrequency = s.frequencies[0];
    ReducedPolynomial p;
    std::string e = computeReducedPolynomial(w.mesh, w.geometry, w.o.material, w.modes.U,
                                             1.0 / (baseFrequency * baseFrequency), threadsOrCores(w.o.threads),
                                             [&](int done, int total) { bar.update(done, total); }, cluster::share(),
                                             p);
    bar.finish();
    return e.empty() ? writeCubicPolynomial(w.path("deformable.cubic").c_str(), p) : e;
}

std::string writePointShell(Work& w, PrepSummary& s) {
    const int threads = threadsOrCores(w.o.threads);
    w.shell = samplePointShell(w.surface, w.o.points, threads);
    s.numPoints = w.shell.size();
    w.pointU = pointShellModes(w.shell, w.surface, w.surfaceU, threads);
    const Eigen::MatrixXd& Up = w.pointU;
    Eigen::MatrixXd C = normalCorrection(w.shell, w.surface, w.surfaceU, threads);
    std::string e = writeObj(w.path("pointShell.obj").c_str(), w.shell.positions, {});
    // The system negates the normals it loads; the file holds the outward ones.
    if (e.empty()) e = writeNormalsFile(w.path("pointShell.normals"), w.shell.normals);
    if (e.empty()) e = writeFloatMatrix(w.path("pointShell.U"), Up);
    if (e.empty()) e = writeFloatMatrix(w.path("pointShell.normalCorrection"), C);
    return e;
}

// The tree's radius-correction file, which the programs would otherwise
// write into the scene at their first start (and a later preparation would
// then find a file it did not make there). Made from the modes as the scene
// holds them, in single precision, so the programs find it current.
std::string writeRadiusCorrection(const std::string& treePath, const Eigen::MatrixXd& U) {
    BDTree tree;
    try {
        tree.load(treePath.c_str());
    } catch (int) {
        return "the tree file " + treePath + " could not be read back";
    }
    const Eigen::MatrixXd stored = U.cast<float>().cast<double>();
    const std::string path = radiusCorrectionPath(treePath.c_str());
    if (tree.writeRadiusCoefficients(stored.data(), static_cast<int>(stored.rows()), static_cast<int>(stored.cols()),
                                     path.c_str()) != 0)
        return "cannot write " + path;
    return "";
}

std::string writeTree(Work& w, PrepSummary& s) {
    NestedPointTree tree = buildNestedPointTree(w.shell.positions, w.surface.totalArea(), threadsOrCores(w.o.threads));
    s.numTreeLevels = static_cast<int>(tree.nodesPerLevel.size());
    s.numTreeNodes = static_cast<int>(tree.nodes.size());
    const std::string path = w.path("pointShell.bdtree");
    const std::string e = writeTreeFile(path.c_str(), tree);
    return e.empty() ? writeRadiusCorrection(path, w.pointU) : e;
}

// Every rank computes its share of the rigid tool field's slabs; rank 0's
// field is the whole one. Other fields (the deformable tool's) are rank 0's
// alone.
std::string computeToolField(const PrepOptions& o, const PolygonMesh& tool, DistanceGrid& field) {
    setDistanceFieldThreads(o.threads);
    setDistanceFieldShare(cluster::share());
    const int code = field.buildSignedField(tool, o.fieldResolution, 80, 10);
    setDistanceFieldShare(ProcessShare{});
    if (code != 0) return "the tool's distance field could not be computed (code " + std::to_string(code) + ")";
    return {};
}

std::string writeRigidTool(Work& w, PrepSummary& s) {
    std::optional<PolygonMesh> made;
    if (std::string e = makeTool(w.o.tool, w.hi - w.lo, made); !e.empty()) return e;
    const PolygonMesh& tool = *made;
    w.target = contactTarget(w.shell, w.lo, w.hi, w.o.shape == Shape::Bar);
    w.layout = makeSceneLayout(w.lo, w.hi, w.shell.positions[w.target], -tool.boxMin().y);
    const TriangleLists lists = triangleLists(tool);
    std::string e = writeShadedObj(w.path("tool.obj"), lists.vertices, lists.triangles, kToolMaterial);
    if (!e.empty()) return e;
    DistanceGrid field;
    if (std::string e = computeToolField(w.o, tool, field); !e.empty()) return e;
    s.fieldResolution = w.o.fieldResolution;
    w.voxelSize = field.gridSpacing()[0];
    const Vec3d extent = w.hi - w.lo;
    w.touchDescent = firstTouchDescent(FastDistanceField(field), w.shell.positions, w.layout.home,
                                       w.layout.gap + extent.y);
    if (w.touchDescent < 0) return "the tool, lowered from its home above the object, does not touch it";
    if (field.save(w.path("tool.dist").c_str(), false) != 0) return "cannot write " + w.path("tool.dist");
    if (!w.o.deformableTool) return {};
    // The deformable tool replaces the rigid one's mesh and field with a
    // body of its size, placed as it is.
    const Vec3d size = tool.boxMax() - tool.boxMin();
    const double radius = 0.5 * std::max(size.x, size.z), length = std::max(0.0, size.y - 2 * radius);
    return writeDeformableTool(w.dir, radius, length, w.o.fieldResolution, w.o.toolBody, s.tool);
}

// The handle travel from home that holds the force F on the object.
double pressTravel(const Work& w, const HapticInputs& in, const DerivedHaptics& h, double force) {
    return w.touchDescent / w.layout.positionScale + handleTravelForForce(in, h.keys, force);
}

std::string writeTrajectory(const Work& w, const char* name, const DemoTrajectory& t) {
    Eigen::MatrixXd columns = Eigen::Map<const Eigen::MatrixXf>(t.columns.data(), 16, t.numTicks()).cast<double>();
    return writeFloatMatrix(w.path(name), columns);
}

std::string writeConfiguration(Work& w, PrepSummary& s) {
    const Vec3d down{0, -1, 0};
    const PressResponse press = unitPressResponse(w.stiffness, w.modes.U, w.surfaceU,
                                                  w.pointU.middleRows(3 * w.target, 3), down);
    HapticInputs in;
    in.objectHeight = s.objectHeight = w.hi.y - w.lo.y;
    in.pointSpacing = s.pointSpacing = std::sqrt(w.surface.totalArea() / s.numPoints);
    in.positionScale = w.layout.positionScale;
    in.voxelSize = w.voxelSize;
    in.forceLimit = kDeviceForceLimit;
    in.lowestFrequency = s.frequencies.front();
    in.highestFrequency = s.frequencies.back();
    in.surfaceDisplacementPerNewton = press.largestSurfaceDisplacement;
    in.targetDisplacementPerNewton = press.pointDisplacement;
    s.haptics = deriveHapticParameters(in, w.o.haptics);

    SceneSettings settings;
    settings.layout = w.layout;
    settings.baseFrequency = s.frequencies[0];
    settings.maxNumProcessedNodes = std::min(kMaxProcessedNodes, s.numTreeNodes);
    settings.haptics = s.haptics.keys;
    settings.withSound = w.o.sound;
    settings.deformableDistanceField = w.o.deformableTool;
    std::string e = writeConfigurationFiles(w.dir, settings, w.o.modes - w.o.derivatives);
    if (e.empty() && w.o.sound) {
        Eigen::Map<const Eigen::VectorXd> f(s.frequencies.data(), static_cast<Eigen::Index>(s.frequencies.size()));
        // Only the linear modes vibrate at a frequency of their own.
        e = writeSoundFiles(w.dir, w.surfaceU.leftCols(f.size()), f, w.shell, w.surface);
    }
    if (!e.empty()) return e;
    // The demo presses with a moderate force, to a dent of about a tenth of
    // the height where such a force makes one.
    DemoMotion demo;
    demo.pressMm = pressTravel(w, in, s.haptics, std::clamp(s.haptics.dentForce, kDemoForceLow, kDemoForceHigh));
    demo.slideMm = (w.o.shape == Shape::Bar ? -0.15 : 0.12) * (w.hi.x - w.lo.x) / w.layout.positionScale;
    demo.twistDegrees = kDemoTwistDegrees;
    e = writeTrajectory(w, "demoTrajectory.matrix", makeDemoTrajectory(demo));
    s.steadyPressForce = kSteadyPressOverDentForce * s.haptics.dentForce;
    if (e.empty())
        e = writeTrajectory(w, "steadyPress.matrix",
                            makeSteadyPress(pressTravel(w, in, s.haptics, s.steadyPressForce), kSteadyPressSeconds));
    return e;
}

int runSteps(Work& w, PrepSummary& s) {
    const PrepOptions& o = w.o;
    bool ok = step(s, "Volume mesh", [&] {
        std::string e = makeVolumeMesh(o, w.dir, w.mesh);
        s.numVertices = w.mesh.numVertices();
        s.numTets = w.mesh.numTets();
        if (e.empty()) shareMesh(w.mesh);
        return e;
    });
    ok = ok && step(s, "Linear modes", [&] { return solveModes(w, s); });
    if (ok) boundingBox(w.mesh, w.lo, w.hi);
    ok = ok && step(s, "Reduced polynomial", [&] { return writePolynomial(w, s); });
    ok = ok && step(s, "Point shell", [&] { return writePointShell(w, s); });
    ok = ok && step(s, "BD-Tree", [&] { return writeTree(w, s); });
    ok = ok && step(s, "Rigid tool and distance field", [&] { return writeRigidTool(w, s); });
    ok = ok && step(s, "Configuration, sound and trajectory", [&] { return writeConfiguration(w, s); });
    if (ok && cluster::size() > 1) {
        // The scene is written only when every rank has done its part.
        if (std::string e = cluster::receiveFinal(); !e.empty()) {
            std::fprintf(stderr, "Error: %s.\n", e.c_str());
            ok = false;
        }
    }
    return ok ? 0 : 1;
}

// A rank other than 0: its share of the polynomial's blocks and the field's
// slabs, from the mesh and the modes rank 0 sends; the polynomial's scale
// and everything else are rank 0's.
std::string computeShare(const PrepOptions& o) {
    TetMesh mesh;
    shareMesh(mesh);
    Eigen::MatrixXd U;
    shareModes(U);
    ReducedPolynomial unused;
    std::string e = computeReducedPolynomial(mesh, computeElementGeometry(mesh), o.material, U, 1.0,
                                             threadsOrCores(o.threads), {}, cluster::share(), unused);
    if (!e.empty()) return e;
    Vec3d lo, hi;
    boundingBox(mesh, lo, hi);
    std::optional<PolygonMesh> tool;
    if (e = makeTool(o.tool, hi - lo, tool); !e.empty()) return e;
    DistanceGrid field;
    return computeToolField(o, *tool, field);
}

// Ends the job after rank 0's failure, reported already: the other ranks
// stop too.
int endJobAfterFailure() {
    if (cluster::size() > 1) {
        std::fprintf(stderr, "Error: rank 0 failed; the job stops and writes no scene.\n");
        cluster::abortJob();
    }
    return 1;
}
}  // namespace

int prepareScene(const PrepOptions& o, PrepSummary& summary) {
    if (cluster::rank() != 0) {
        std::string e;
        try {
            e = computeShare(o);
        } catch (const std::bad_alloc&) {
            e = "out of memory";
        }
        cluster::sendFinal(e);
        return e.empty() ? 0 : 1;  // rank 0 ends the job after a failure
    }
    std::string out = fs::path(o.out).lexically_normal().string();
    if (!out.empty() && out.back() == '/') out.pop_back();
    // The destination is checked before any work, even reading the input.
    std::string e = sceneFolderError(out, {o.objPath});
    if (e.empty() && o.shape == Shape::Obj) e = checkObjInput(o.objPath);
    Work w(o, workFolderFor(out));
    if (e.empty()) {
        removeAbandonedSceneFolders(out);
        e = createWorkFolder(w.dir);
    }
    if (!e.empty()) {
        std::fprintf(stderr, "Error: %s.\n", e.c_str());
        return endJobAfterFailure();
    }
    int status = runSteps(w, summary);
    if (status == 0) {
        summary.bytesWritten = folderBytes(w.dir);
        e = publishSceneFolder(w.dir, out);
        if (!e.empty()) {
            std::fprintf(stderr, "Error: %s.\n", e.c_str());
            status = 1;
        }
    }
    if (status != 0) {
        discardWorkFolder(w.dir);
        return endJobAfterFailure();
    }
    return status;
}

void printSummary(const PrepSummary& s, const std::string& out) {
    std::printf("\nScene written to %s (%.1f MB)\n", out.c_str(), s.bytesWritten / 1e6);
    std::printf("Volume mesh: %d vertices (%d fixed), %d tetrahedra\n", s.numVertices, s.numFixed, s.numTets);
    std::printf("Surface: %d vertices, %d triangles\n", s.numSurfaceVertices, s.numSurfaceTriangles);
    std::printf("Point shell: %d points; BD-Tree: %d levels, %d nodes\n", s.numPoints, s.numTreeLevels, s.numTreeNodes);
    std::printf("Modes: %d (%zu linear); distance field: %d^3\n", s.numModes, s.frequencies.size(), s.fieldResolution);
    if (s.tool.numModes > 0)
        std::printf("Deformable tool: %d vertices, %d tetrahedra, %d modes (lowest %.4g Hz), %d proxies\n",
                    s.tool.numVertices, s.tool.numTets, s.tool.numModes, s.tool.baseFrequency, s.tool.numProxies);
    double total = 0.0;
    std::printf("  %-38s %10s %10s %14s\n", "Step", "time", "CPU", "peak memory");
    for (std::size_t i = 0; i < s.stepSeconds.size(); ++i) {
        std::printf("  %-38s %8.2f s %8.2f s %11.0f MB\n", s.stepSeconds[i].first.c_str(), s.stepSeconds[i].second,
                    s.stepCpuSeconds[i], s.peakResidentMB[i]);
        total += s.stepSeconds[i].second;
    }
    std::printf("  %-38s %8.2f s\n", "Total", total);
    std::printf("Frequencies (Hz):");
    for (std::size_t i = 0; i < std::min<std::size_t>(s.frequencies.size(), 10); ++i) std::printf(" %.4g", s.frequencies[i]);
    std::printf("\n");
    const HapticParameters& k = s.haptics.keys;
    std::printf("Contact and coupling: kWall %.4g N/mm, kVC %.4g N/mm, maxVoxelPenetrationDepth %.4g, "
                "deformableObjectCompliance %.4g\n",
                k.kWall, k.kVC, k.maxVoxelPenetrationDepth, k.compliance);
    std::printf("Damping: ratio %.4g at %.4g and %.4g Hz: dampingMassCoef %.4g, dampingStiffnessCoef %.4g\n",
                k.dampingRatio, s.frequencies.front(), s.frequencies.back(), k.dampingMassCoef, k.dampingStiffnessCoef);
    std::printf("Point spacing: %.3g mm\n", 1e3 * s.pointSpacing);
    std::printf("Force for a dent of 10%% of the height (%.4g mm): %.4g N, the handle %.4g mm past the first touch\n",
                1e2 * s.objectHeight, s.haptics.dentForce, s.haptics.dentHandleTravel);
    std::printf("steadyPress.matrix holds %.4g N\n", s.steadyPressForce);
}
