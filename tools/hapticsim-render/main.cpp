// hapticsim-render: draws a mesh off screen, deformed by u = U q on the GPU
// or the CPU, into a binary PPM; for checking a prepared scene's deformable
// object and its modes without the interactive program.

#include "io/fatalErrors.h"
#include "graphics/glContext.h"
#include "graphics/lighting.h"
#include "graphics/offscreenTarget.h"
#include "graphics/sceneObjectReducedCPU.h"
#include "graphics/sceneObjectReducedGPU.h"
#include "io/matrixFile.h"
#include "io/outputFile.h"
#include "renderOptions.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <random>

namespace {
// Prints one message and ends the program with status 1. The format must contain exactly one %s
// for the argument. Being noreturn, it lets callers carry on without a return of their own.
[[noreturn]] void fail(const char* format, const char* argument) {
    std::printf(format, argument);
    std::fflush(stdout);
    std::exit(1);
}

// The rows hold x, y and z for each vertex, so the vertex count is a third of them: a 3000 x 20
// matrix gives 1000 vertices and 20 modes. Failures end the program, so the result is never null.
std::unique_ptr<ModalMatrix> readModes(const std::string& path) {
    int m = 0, n = 0;
    std::vector<double> U;
    if (readMatrixDouble(path.c_str(), m, n, U) != 0) std::exit(1);
    if (m % 3 != 0) fail("Error: the modal matrix %s does not have 3 rows per vertex.\n", path.c_str());
    return std::make_unique<ModalMatrix>(m / 3, n, U.data());
}

// Returns r coordinates from one of three sources: random, a file, or zeros, which leave the mesh
// at rest.
std::vector<double> reducedCoordinates(const RenderOptions& o, int r) {
    std::vector<double> q(static_cast<std::size_t>(r), 0.0);
    if (o.randomQ) {
        // Seeding from the option makes a picture repeatable with the same standard library.
        std::mt19937 random(o.seed);
        std::uniform_real_distribution<double> entry(-o.scale, o.scale);
        for (double& x : q) x = entry(random);
    } else if (!o.qPath.empty()) {
        int m = 0, n = 0;
        if (readMatrixDouble(o.qPath.c_str(), m, n, q) != 0) std::exit(1);
        // The product is formed as long long so that it cannot overflow an int. A row and a column
        // are both accepted: for 20 modes, 1 x 20 and 20 x 1 pass, but 4 x 5 does not, although it
        // also holds 20 numbers.
        if (static_cast<long long>(m) * n != r || std::min(m, n) != 1)
            fail("Error: %s must hold one reduced coordinate per mode.\n", o.qPath.c_str());
    }
    return q;
}

// A GPU renderer that throws an int code is replaced by the CPU one after a message, so the
// picture is still drawn.
std::unique_ptr<SceneObjectReduced> makeObject(const RenderOptions& o, const ModalMatrix& U) {
    if (o.gpu) {
        try {
            return std::make_unique<SceneObjectReducedGPU>(o.objPath, U);
        } catch (int code) {
            std::printf("The GPU renderer failed (code %d): the CPU deforms the mesh instead.\n", code);
        }
    }
    return std::make_unique<SceneObjectReducedCPU>(o.objPath, U);
}

// The model's box: center and the largest half size.
void restBox(const RenderModel& model, double center[3], double& half) {
    // The bounds start inside out, so the first vertex sets both of them.
    double lo[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL}, hi[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    // Vertices are numbered from 1 here, so the last index is included.
    for (int v = 1; v <= model.numvertices; ++v)
        for (int c = 0; c < 3; ++c) {
            lo[c] = std::min(lo[c], static_cast<double>(model.vertex(v)[c]));
            hi[c] = std::max(hi[c], static_cast<double>(model.vertex(v)[c]));
        }
    half = 0.0;
    for (int c = 0; c < 3; ++c) {
        center[c] = model.numvertices ? (lo[c] + hi[c]) / 2 : 0.0;
        half = std::max(half, model.numvertices ? (hi[c] - lo[c]) / 2 : 0.0);
    }
    // A single point or an empty model has no extent; 1 keeps the camera's view volume from
    // collapsing to zero width.
    if (half == 0.0) half = 1.0;
}

// One light above, in front of and to the right of the object, and no
// global ambient light, which the GPU renderer's lighting leaves out.
std::string defaultLightingFile(const double center[3], double half) {
    char path[] = "/tmp/hapticsim-render-XXXXXX";
    // mkstemp creates the file and writes its unique name over the Xs, which is why path is a
    // writable array. The descriptor is closed at once because the stream below opens the file by
    // name.
    const int fd = mkstemp(path);
    if (fd < 0) fail("Error: could not write the default lighting file %s.\n", path);
    close(fd);
    std::ofstream file(path);
    // The offsets scale with the object: 2, 3 and 6 half sizes put the light 7 half sizes from the
    // centre, as 4 + 9 + 36 = 49.
    file << "*globalAmbientIntensity\n0\n*lightEnabled_0\ntrue\n*lightIntensity_0\n0.9\n*position_0_DIR\n1\n"
         << "*position_0_X\n" << center[0] + 2 * half << "\n*position_0_Y\n" << center[1] + 3 * half
         << "\n*position_0_Z\n" << center[2] + 6 * half << "\n";
    return path;
}

std::unique_ptr<Lighting> readLighting(const RenderOptions& o, const double center[3], double half) {
    const std::string path = o.lightingPath.empty() ? defaultLightingFile(center, half) : o.lightingPath;
    std::unique_ptr<Lighting> lighting;
    try {
        lighting = std::make_unique<Lighting>(path);
    } catch (int code) {
        std::printf("Error (%d) reading lighting information from %s .\n", code, path.c_str());
        std::exit(1);
    }
    // Only the temporary file is deleted, never one the user named, and only after Lighting has
    // been built from it.
    if (o.lightingPath.empty()) std::remove(path.c_str());
    return lighting;
}

// Seen along -z, the whole rest shape in view with a margin.
void setCamera(const RenderOptions& o, const double center[3], double half) {
    // The cast avoids integer division. The shorter picture side spans 1.3 half sizes each way and
    // the longer one grows with the aspect: 1024 x 512 shows 2.6 across and 1.3 up, so the object
    // is not stretched.
    const double aspect = static_cast<double>(o.width) / o.height;
    const double h = 1.3 * half;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-h * std::max(aspect, 1.0), h * std::max(aspect, 1.0), -h / std::min(aspect, 1.0),
            h / std::min(aspect, 1.0), -10 * half, 10 * half);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // Moves the object's centre to the origin, around which the view volume is symmetric.
    glTranslated(-center[0], -center[1], -center[2]);
}
}  // namespace

int runRender(int argc, char** argv) {
    RenderOptions o;
    const int status = parseRenderOptions(argc, argv, o);
    // Help ends with status 0 and a usage error with 1.
    if (status != 0) return status == 2 ? 0 : 1;
    if (const std::string e = outputPathError(o.outputPath, {o.objPath, o.modesPath, o.lightingPath}); !e.empty()) {
        std::printf("Error: %s; nothing was drawn.\n", e.c_str());
        return 1;
    }
    // The GL calls below need a current context, so it is created before the renderer and the
    // target.
    if (!createGLUTContext("hapticsim-render")) return 1;

    // Without modes the mesh is drawn at rest: a modal matrix of no modes.
    std::unique_ptr<ModalMatrix> U;
    if (!o.modesPath.empty()) U = readModes(o.modesPath);
    else {
        // Loaded only for its vertex count, which the modal matrix of no modes needs to match the
        // mesh.
        SceneObject probe;
        probe.load(o.objPath);
        U = std::make_unique<ModalMatrix>(probe.GetNumVertices(), 0, nullptr);
        o.gpu = false;
    }
    std::unique_ptr<SceneObjectReduced> object = makeObject(o, *U);
    const std::vector<double> q = reducedCoordinates(o, U->numModes());

    double center[3], half;
    // The box is measured before q is assigned, so camera and default light depend on the rest
    // shape alone, and pictures of different q can be compared.
    restBox(object->GetModel(), center, half);
    std::unique_ptr<Lighting> lighting = readLighting(o, center, half);
    OffscreenTarget target(o.width, o.height);
    if (!target.ok()) fail("Error: could not create an off-screen picture of %s pixels.\n", "that many");
    // Bound before the clear, so that clearing and drawing both go to the off-screen picture and
    // not to the window.
    target.bind();
    glClearColor(0.15f, 0.2f, 0.3f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    setCamera(o, center, half);
    // The order matters: the coordinates are assigned, the displacements computed from them, and
    // only then is the mesh drawn and read back.
    object->AssignQ(q.data());
    object->ComputeDisplacements();
    object->UseLighting(*lighting);
    glEnable(GL_LIGHTING);
    object->Render();
    if (!writePPM(o.outputPath.c_str(), o.width, o.height, target.readRGB())) return 1;
    std::printf("Wrote %s (%d x %d).\n", o.outputPath.c_str(), o.width, o.height);
    return 0;
}

// An allocation that fails ends with a message and status 1, not an uncaught exception.
// Through exit(), which closes the display first (graphics/glutDisplay.h).
int main(int argc, char** argv) { std::exit(runReportingAllocationFailure(runRender, argc, argv)); }
