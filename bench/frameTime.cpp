// Frame time of the deformable object deformed every frame and drawn as the
// window draws it (normals following the deformation, the floor, the
// object's shadow on it), on the CPU path (u = U q and the normals on the
// CPU, the mesh sent in immediate mode) against the GPU path (u = U q and
// N q by the pass-1 program, the mesh from display lists), for a mesh of the
// medium demo's size. Software rendering uses one thread
// (LP_NUM_THREADS=1, set here unless given) as in the interactive program;
// needs an X display (Xvfb will do).

#include "graphics/glContext.h"
#include "graphics/groundPlane.h"
#include "graphics/lighting.h"
#include "graphics/offscreenTarget.h"
#include "graphics/sceneObjectReducedCPU.h"
#include "graphics/sceneObjectReducedGPU.h"
#include "tests/graphics/deformedSphereFixture.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

namespace {
constexpr int kStacks = 100;  // 39 600 triangles, 19 802 vertices
constexpr int kWidth = 800, kHeight = 800;  // the demo scenes' window

// The scene, made once: the mesh as an OBJ file, its modes and the lights.
struct Scene {
    Scene() {
        setenv("LP_NUM_THREADS", "1", 0);
        ready = createGLUTContext("bench_frameTime");
        if (!ready) return;
        mesh = std::make_unique<PolygonMesh>(makeSphereMesh(kStacks, 1.0, 0.15));
        folder = std::filesystem::temp_directory_path() / ("hapticsim-frameTime-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        objPath = (folder / "sphere.obj").string();
        std::ofstream(objPath) << objTextWithNormals(*mesh);
        const std::string lightingPath = (folder / "scene.lighting").string();
        std::ofstream(lightingPath) << "*lightEnabled_0\ntrue\n*position_0_X\n2\n*position_0_Y\n3\n*position_0_Z\n5\n";
        std::fflush(stdout);
        lighting = std::make_unique<Lighting>(lightingPath);
        target = std::make_unique<OffscreenTarget>(kWidth, kHeight);
    }
    ~Scene() { std::filesystem::remove_all(folder); }

    bool ready = false;
    std::unique_ptr<PolygonMesh> mesh;
    std::filesystem::path folder;
    std::string objPath;
    std::unique_ptr<Lighting> lighting;
    std::unique_ptr<OffscreenTarget> target;
};

// Held so that main can destroy it (its GL objects) while the display is
// still open; a static Scene would be destroyed after exit() closed it.
std::unique_ptr<Scene>& sceneHolder() {
    static std::unique_ptr<Scene> s;
    return s;
}

Scene& scene() {
    std::unique_ptr<Scene>& s = sceneHolder();
    if (!s) s = std::make_unique<Scene>();
    return *s;
}

// One frame as the program draws it: new q, deform, clear, floor and
// shadow, object, finish.
void drawFrame(SceneObjectReduced& object, const GroundPlane& ground, const std::vector<double>& q) {
    object.AssignQ(q.data());
    object.ComputeDisplacements();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-2, 2, -1.5, 1.5, -10, 10);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    object.UseLighting(*scene().lighting);
    scene().lighting->apply();
    glEnable(GL_LIGHTING);
    drawGround(ground);
    double light[4];
    if (shadowLight(*scene().lighting, ground, light)) {
        beginShadows();
        object.RenderShadow(ground.plane, light);
        endShadows();
    }
    object.Render();
    glFinish();
}

template <class Object>
void BM_FrameTime(benchmark::State& state) {
    Scene& s = scene();
    if (!s.ready) {
        state.SkipWithError("no X display");
        return;
    }
    const int r = static_cast<int>(state.range(0));
    const std::vector<double> U = smoothModes(*s.mesh, r, 0.6);
    const ModalMatrix modes(s.mesh->numVertices(), r, U.data());
    std::unique_ptr<Object> object;
    try {
        object = std::make_unique<Object>(s.objPath, modes);
    } catch (int code) {
        state.SkipWithError("the GPU renderer could not be set up");
        return;
    }
    s.target->bind();
    glEnable(GL_DEPTH_TEST);
    // A few q in turn, so every frame deforms the mesh anew.
    std::vector<std::vector<double>> qs;
    for (unsigned seed = 0; seed < 8; ++seed) qs.push_back(randomQ(r, seed));
    std::size_t frame = 0;
    // Process CPU time over all threads, the rasteriser's included: on a
    // machine shared with other work, what a frame would take on its own.
    const std::clock_t start = std::clock();
    double min[3], max[3];
    object->GetRestBounds(min, max);
    const double up[3] = {0, 1, 0};
    const GroundPlane ground = groundBelow(min, max, up);
    for (auto _ : state) drawFrame(*object, ground, qs[frame++ % qs.size()]);
    const double processMs = 1000.0 * static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["process_ms_per_frame"] = processMs / static_cast<double>(state.iterations());
    state.counters["triangles"] = s.mesh->numFaces();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}
}  // namespace

BENCHMARK(BM_FrameTime<SceneObjectReducedCPU>)->Name("FrameTime/CPU")->Arg(30)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FrameTime<SceneObjectReducedGPU>)->Name("FrameTime/GPU")->Arg(30)->Unit(benchmark::kMillisecond)->UseRealTime();

// Ends through exit(), which finishes the GL work and closes the display
// before anything is destroyed (graphics/glutDisplay.h).
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) std::exit(1);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    sceneHolder().reset();
    std::exit(0);
}
