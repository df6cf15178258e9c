// Drawing a RenderModel: the mode reconciliation and its warnings, and the
// extension test.

#include "glTestSupport.h"
#include "graphics/glExtensions.h"
#include "graphics/glmDraw.h"
#include "graphics/glmReader.h"
#include "support/captureStdout.h"
#include "support/tempDir.h"

namespace {
// Checks that drawing a model drops the mode bits its data cannot serve and prints a warning for
// each, and that extension names are matched whole. Models come from OBJ text written to a
// temporary folder, and are drawn or handed straight to the mode reconciliation while standard
// output is captured. The token matching works on plain strings and needs no GL context.
const char* kSmoothWarning = "glmDraw() warning: smooth render mode requested with no normals defined.\n";

class GlmDraw : public GLTest {
protected:
    std::unique_ptr<RenderModel> read(const std::string& text) { return glmReadOBJ(dir.write("m.obj", text)); }
    TempDir dir;
};

// The warning is not held back after the first time: two draws print it twice, and neither leaves
// a GL error behind.
TEST_F(GlmDraw, WarnsAtEveryDrawOfASmoothModelWithoutNormals) {
    auto model = read("v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    const std::string out = captureStdout([&] {
        glmDraw(*model, GLM_SMOOTH | GLM_MATERIAL);
        glmDraw(*model, GLM_SMOOTH | GLM_MATERIAL);
    });
    EXPECT_EQ(out, std::string(kSmoothWarning) + kSmoothWarning);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GlmDraw, ReconcilesModesBitByBit) {
    auto bare = read("v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    auto full = read("v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 1\nvt 0 0\nf 1/1/1 2/1/1 3/1/1\n");
    struct Case {
        const RenderModel* model;
        unsigned mode, expected;
        const char* warnings;
    };
    // Modes are sums of bits: 22 is 16 + 4 + 2, and a model without normals and texture
    // coordinates loses the 2 and the 4, leaving 16. Of 8 and 16 together only 16 stays, while 8
    // alone is kept.
    const Case cases[] = {
        {full.get(), 18, 18, ""},
        {full.get(), 22, 22, ""},
        {bare.get(), 22, 16,
         "glmDraw() warning: smooth render mode requested with no normals defined.\n"
         "glmDraw() warning: texture render mode requested with no texture coordinates defined.\n"},
        {full.get(), 3, 2, "glmDraw() warning: flat render mode requested with no facet normals defined.\n"},
        {full.get(), 24, 16, "glmDraw() warning: color and material render mode requested using only material mode.\n"},
        {full.get(), 8, 8, ""},
    };
    for (const Case& c : cases) {
        unsigned mode = 0;
        EXPECT_EQ(captureStdout([&] { mode = reconcileDrawMode(*c.model, c.mode, true); }), c.warnings) << c.mode;
        EXPECT_EQ(mode, c.expected) << c.mode;
        EXPECT_EQ(captureStdout([&] { reconcileDrawMode(*c.model, c.mode, false); }), "");
    }
}

TEST(ExtensionList, MatchesWholeTokensOnly) {
    struct Case {
        const char* list;
        const char* name;
        bool expected;
    };
    // A plain substring search would accept the first and fourth rows, and also the name with a
    // space and the empty name.
    const Case cases[] = {
        {"GL_ARB_pbuffer_float", "GL_ARB_pbuffer", false},
        {"GL_ARB_pbuffer_float GL_ARB_pbuffer", "GL_ARB_pbuffer", true},
        {"GL_ARB_pbuffer GL_X", "GL_ARB_pbuffer", true},
        {"GL_X_GL_ARB_pbuffer", "GL_ARB_pbuffer", false},
        {"GL_A GL_B", "GL_A GL_B", false},
        {"GL_A", "", false},
    };
    for (const Case& c : cases) EXPECT_EQ(extensionListContains(c.list, c.name), c.expected) << c.list << " / " << c.name;
}

TEST_F(GlmDraw, FindsExtensionsOfTheContext) {
    const std::string list = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    const std::string first = list.substr(0, list.find(' '));
    EXPECT_TRUE(isExtensionSupported(first.c_str()));
    // Without its last letter the name is only a prefix of a listed token.
    EXPECT_FALSE(isExtensionSupported(first.substr(0, first.size() - 1).c_str()));
    EXPECT_FALSE(isExtensionSupported(""));
}
}  // namespace
