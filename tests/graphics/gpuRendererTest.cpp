// The GPU renderer against the CPU one: the same deformed mesh must give the
// same picture; its failures must reach the owner as codes.

#include "deformedSphereFixture.h"
#include "glTestSupport.h"
#include "graphics/glmReader.h"
#include "graphics/glmTextures.h"
#include "graphics/gpuShaderProgram.h"
#include "graphics/lighting.h"
#include "graphics/offscreenTarget.h"
#include "graphics/sceneObjectReducedCPU.h"
#include "graphics/sceneObjectReducedGPU.h"
#include "support/captureStdout.h"
#include "support/tempDir.h"

#include <cmath>
#include <functional>

namespace {
// Draws one deformed mesh with the CPU and the GPU renderer into offscreen pictures and compares
// them pixel by pixel, then checks the GPU renderer's texture sizes, messages and error codes. The
// fixture writes the sphere and the lighting file to a temporary folder; a test builds modes,
// creates its objects, assigns reduced coordinates, computes displacements and only then draws.
// All tests share one GL context, so state switched on for a picture has to be switched off again.
const unsigned char kBackground[3] = {20, 40, 60};
// Pictures are square like the orthographic view, so 3 units span 256 pixels, about 85 pixels per
// unit.
constexpr int kSide = 256;

// A positional light only and no global ambient: there the fixed-function
// lighting and the renderer's own lighting model agree for materials without
// a specular colour.
const char* kLightingFile =
    "*globalAmbientIntensity\n0\n*lightEnabled_0\ntrue\n*position_0_X\n2\n*position_0_Y\n3\n*position_0_Z\n5\n"
    "*position_0_DIR\n1\n*lightIntensity_0\n0.9\n";

class GpuRenderer : public GLTest {
protected:
    // The context comes first because constructing Lighting already sets GL state.
    void SetUp() override {
        GLTest::SetUp();
        mesh = std::make_unique<PolygonMesh>(makeSphereMesh(24, 1.0, 0.15));
        objPath = dir.write("sphere.obj", objTextWithNormals(*mesh));
        captureStdout([&] { lighting = std::make_unique<Lighting>(dir.write("scene.lighting", kLightingFile)); });
    }

    // Runs `draw`, seen along -z, into a picture.
    std::vector<unsigned char> picture(const std::function<void()>& draw) {
        OffscreenTarget target(kSide, kSide);
        EXPECT_TRUE(target.ok());
        target.bind();
        // Dividing by 255 makes the cleared pixels read back as exactly these bytes, which
        // shareOfDrawnPixels compares without tolerance.
        glClearColor(kBackground[0] / 255.0f, kBackground[1] / 255.0f, kBackground[2] / 255.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-1.5, 1.5, -1.5, 1.5, -10, 10);
        glMatrixMode(GL_MODELVIEW);
        // GL transforms a light's position by the modelview matrix current when it is set. With
        // the identity loaded before draw() runs, the positions in the lighting file are eye
        // coordinates for both renderers.
        glLoadIdentity();
        draw();
        // The pixels are fetched while the target is still bound; the default framebuffer is bound
        // again before the target is destroyed on return.
        std::vector<unsigned char> rgb = target.readRGB();
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        // Catches GL errors raised anywhere in the drawing, which a matching picture alone would
        // not reveal.
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        return rgb;
    }

    // The object with the lights on, or its edges, its vertices or its
    // shadow on the plane z = -1.2 in white.
    enum class Draw { Surface, Edges, Vertices, Shadow };
    std::vector<unsigned char> picture(SceneObjectReduced& object, Draw draw = Draw::Surface) {
        return picture([&] {
            object.UseLighting(*lighting);
            glEnable(GL_LIGHTING);
            if (draw == Draw::Surface) object.Render();
            // glColor sets the colour only while fixed-function lighting is off, so the white for
            // edges and vertices depends on this. It also leaves lighting off for the next
            // picture.
            glDisable(GL_LIGHTING);
            glColor3f(1, 1, 1);
            if (draw == Draw::Edges) object.RenderEdges();
            if (draw == Draw::Vertices) object.RenderAllVertices();
            const double plane[4] = {0, 0, 1, 1.2}, light[4] = {0.5, 0.5, 5, 1};
            if (draw == Draw::Shadow) object.RenderShadow(plane, light);
        });
    }

    // The order matters: the displacements are computed from the q assigned just before, and
    // drawing shows the displacements computed last.
    std::vector<unsigned char> deformedPicture(SceneObjectReduced& object, const std::vector<double>& q,
                                               Draw draw = Draw::Surface) {
        object.AssignQ(q.data());
        object.ComputeDisplacements();
        return picture(object, draw);
    }

    // One object of each renderer from the same mesh and modes.
    void makeBoth(const ModalMatrix& modes) {
        captureStdout([&] {
            cpu = std::make_unique<SceneObjectReducedCPU>(objPath, modes);
            gpu = std::make_unique<SceneObjectReducedGPU>(objPath, modes);
        });
    }

    // Keeps the pictures for a look when HAPTICSIM_TEST_PICTURES names a folder.
    static void keepPictures(const std::string& name, const std::vector<unsigned char>& onCPU,
                             const std::vector<unsigned char>& onGPU) {
        const char* folder = std::getenv("HAPTICSIM_TEST_PICTURES");
        if (folder == nullptr) return;
        writePPM((std::string(folder) + "/cpu-" + name + ".ppm").c_str(), kSide, kSide, onCPU);
        writePPM((std::string(folder) + "/gpu-" + name + ".ppm").c_str(), kSide, kSide, onGPU);
    }

    // Declared first and so destroyed last, after the objects built from its files.
    TempDir dir;
    std::unique_ptr<SceneObjectReducedCPU> cpu;
    std::unique_ptr<SceneObjectReducedGPU> gpu;
    std::unique_ptr<PolygonMesh> mesh;
    std::string objPath;
    std::unique_ptr<Lighting> lighting;
};

TEST_F(GpuRenderer, DrawsTheSameDeformedMeshAsTheCPU) {
    for (int r : {1, 4, 5, 30}) {
        SCOPED_TRACE("r = " + std::to_string(r));
        const std::vector<double> U = smoothModes(*mesh, r, 0.6);
        const ModalMatrix modes(mesh->numVertices(), r, U.data());
        makeBoth(modes);
        // Taken before any q is assigned, so it shows the undeformed shape that the last check
        // compares against.
        const std::vector<unsigned char> rest = picture(*gpu);
        const std::vector<double> q = randomQ(r, 100 + r);
        const std::vector<unsigned char> onCPU = deformedPicture(*cpu, q);
        const std::vector<unsigned char> onGPU = deformedPicture(*gpu, q);
        keepPictures("r" + std::to_string(r), onCPU, onGPU);
        // Guards against two blank pictures agreeing. A unit disc would fill pi / 9 of the 3 x 3
        // view, about 0.35.
        EXPECT_GT(shareOfDrawnPixels(onGPU, kBackground), 0.3);
        // Of the 65536 pixels at most 327 may differ by more than 2 in some channel, which leaves
        // room for small rasterization differences along outlines.
        EXPECT_GE(shareOfMatchingPixels(onCPU, onGPU, 2), 0.995);
        // The deformation shows: the picture is not the rest shape's.
        EXPECT_LT(shareOfMatchingPixels(rest, onGPU, 2), 0.99);
    }
}

TEST_F(GpuRenderer, DrawsTheSameDeformedEdgesVerticesAndShadowAsTheCPU) {
    const int r = 5;
    const std::vector<double> U = smoothModes(*mesh, r, 0.6);
    const ModalMatrix modes(mesh->numVertices(), r, U.data());
    makeBoth(modes);
    const std::vector<double> q = randomQ(r, 3);
    for (Draw draw : {Draw::Edges, Draw::Vertices, Draw::Shadow}) {
        const std::vector<unsigned char> onCPU = deformedPicture(*cpu, q, draw);
        const std::vector<unsigned char> onGPU = deformedPicture(*gpu, q, draw);
        keepPictures(draw == Draw::Edges ? "edges" : draw == Draw::Vertices ? "vertices" : "shadow", onCPU, onGPU);
        // Lines and points cover far less than the filled surface, so the guard against blank
        // pictures asks for only 1 percent, or 656 pixels.
        EXPECT_GT(shareOfDrawnPixels(onGPU, kBackground), 0.01);
        EXPECT_GE(shareOfMatchingPixels(onCPU, onGPU, 2), 0.995);
    }
}

TEST_F(GpuRenderer, ModulatesMaterialTexturesAsTheFixedPipelineDoes) {
    // An 8 x 8 checkerboard of two colours on every vertex's (longitude, z).
    std::string checker = "P6\n8 8\n255\n";
    // Row i / 8 plus column i % 8 picks the colour: i = 0 gives the even one, i = 1 and i = 8 the
    // odd one. Neither colour has a zero byte, which would end the string literal early.
    for (int i = 0; i < 64; ++i)
        checker += ((i / 8 + i % 8) % 2) ? std::string("\xff\xc0\x40") : std::string("\x40\x80\xff");
    dir.write("checker.ppm", checker);
    dir.write("skin.mtl", "newmtl skin\nKd 1 1 1\nmap_Kd checker.ppm\n");
    const std::string path = dir.write("textured.obj", objTextWithTextureCoordinates(*mesh, "skin.mtl", "skin"));
    const int r = 4;
    const std::vector<double> U = smoothModes(*mesh, r, 0.6);
    const ModalMatrix modes(mesh->numVertices(), r, U.data());
    const std::vector<double> q = randomQ(r, 11);
    std::unique_ptr<SceneObjectReducedCPU> onCPU;
    std::unique_ptr<RenderModel> model;
    std::unique_ptr<glmGPURender_uUq_pbuffer> onGPU;
    const std::string out = captureStdout([&] {
        onCPU = std::make_unique<SceneObjectReducedCPU>(path, modes);
        onCPU->SetUpTextures(1);
        // The GPU renderer works on a model of its own here, whose textures are set up before the
        // renderer is constructed from it. Mode 22 asks for smooth, textured and material drawing
        // together (2 + 4 + 16).
        model = glmReadOBJ(path);
        glmSetUpTextures(*model, 1);
        onGPU = std::make_unique<glmGPURender_uUq_pbuffer>(*model, mesh->numVertices(), r, U.data(), 22);
    });
    EXPECT_NE(out.find("Initializing material 1: skin\n  Loading texture from "), std::string::npos);
    EXPECT_NE(out.find("  Texture bitmap size is 8 x 8\n  Generating mipmaps...\nTexture loaded.\n"), std::string::npos);
    onCPU->AssignQ(q.data());
    onCPU->ComputeDisplacements();
    onGPU->AssignQ(q.data());
    onGPU->ComputeDisplacements();
    // Both pictures go through the same steps, with the light state set for the fixed pipeline and
    // for the GPU renderer, so only the render call differs. Lighting and texturing are switched
    // off afterwards because the context outlives the test.
    const auto lit = [&](const std::function<void()>& render) {
        return picture([&] {
            lighting->apply();
            onGPU->UseLighting(*lighting);
            render();
            glDisable(GL_LIGHTING);
            glDisable(GL_TEXTURE_2D);
        });
    };
    const std::vector<unsigned char> cpuPicture = lit([&] { onCPU->Render(); });
    const std::vector<unsigned char> gpuPicture = lit([&] { onGPU->Render(); });
    keepPictures("textured", cpuPicture, gpuPicture);
    EXPECT_GT(shareOfDrawnPixels(gpuPicture, kBackground), 0.3);
    EXPECT_GE(shareOfMatchingPixels(cpuPicture, gpuPicture, 2), 0.995);
}

TEST_F(GpuRenderer, SizesItsTexturesFromVerticesAndModes) {
    const int N = mesh->numVertices();  // 24 stacks: 2 + 23 * 48 = 1106 vertices
    ASSERT_EQ(N, 1106);
    const std::vector<double> U = smoothModes(*mesh, 10, 0.5);
    const ModalMatrix modes(N, 10, U.data());
    const std::string out = captureStdout([&] { gpu = std::make_unique<SceneObjectReducedGPU>(objPath, modes); });
    // A side of 32 gives 1024 texels, too few for 1106 vertices, so the side doubles to 64.
    EXPECT_EQ(gpu->GetRenderer().vertexTextureSide(), 64);
    // A side of 64 would hold 6 vertices a row, 384 in all; 128 rows of 12 hold 1536.
    EXPECT_EQ(gpu->GetRenderer().uTextureSide(), 128);  // V = 128 holds 12 vertices a row
    EXPECT_NE(out.find("Initializing glmGPURender_uUq_pbuffer...\nr is 10, num vertices is 1106\n"), std::string::npos);
    EXPECT_NE(out.find("Size of vertex texture is 64 x 64 .\n"), std::string::npos);
    EXPECT_NE(out.find("Modal vectors U-texture initialized. Size is 128 x 128 .\n"), std::string::npos);
    EXPECT_NE(out.find("glmGPURender_uUq_pbuffer initialization complete.\n"), std::string::npos);
}

TEST_F(GpuRenderer, AShaderThatDoesNotCompileIsReportedAsACode) {
    const std::vector<double> U = smoothModes(*mesh, 3, 0.5);
    const ModalMatrix modes(mesh->numVertices(), 3, U.data());
    // The first object sets up the shared programs; the second's own pass-1
    // program fails.
    captureStdout([&] { SceneObjectReducedGPU first(objPath, modes); });
    // The switch outlasts the object, so it is reset after the catch, where both the throwing and
    // the normal path arrive; otherwise later tests would fail to compile their shaders.
    forceShaderCompileFailure(true);
    int code = 0;
    const std::string out = captureStdout([&] {
        try {
            SceneObjectReducedGPU failing(objPath, modes);
        } catch (int c) {
            code = c;
        }
    });
    forceShaderCompileFailure(false);
    // The owner receives 1, while the renderer's own code, 4, appears only in the printed message.
    EXPECT_EQ(code, 1);
    EXPECT_NE(out.find("compiler error\n\n---------------------------------------------------\n"), std::string::npos);
    EXPECT_NE(out.find("forced"), std::string::npos);  // the compiler's own listing
    EXPECT_NE(out.find("Error loading Fragment_uUqProgram program.\n"
                       "Failed to initialize the GP-GPU renderer. Exception code: 4\n"),
              std::string::npos);
}

TEST_F(GpuRenderer, AModalMatrixForAnotherMeshIsReportedAsCodeTwo) {
    // Sized correctly for its own 10 vertices and 2 modes, 60 values, so the mismatch with the
    // 1106 vertices of the mesh is the only thing to report.
    const std::vector<double> U(3 * 10 * 2, 0.0);
    const ModalMatrix modes(10, 2, U.data());
    int code = 0;
    const std::string out = captureStdout([&] {
        try {
            SceneObjectReducedGPU object(objPath, modes);
        } catch (int c) {
            code = c;
        }
    });
    EXPECT_EQ(code, 2);
    EXPECT_NE(out.find("Error (SceneObjectReducedGPU): modal matrix size (10) doesn't match the number of obj file "
                       "vertices (1106).\n"),
              std::string::npos);
}
}  // namespace
