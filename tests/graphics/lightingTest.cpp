// The lighting file: defaults, the derived colours of each light, and what
// reaches OpenGL.

#include "glTestSupport.h"
#include "graphics/lighting.h"
#include "support/captureStdout.h"
#include "support/tempDir.h"

namespace {
// Reads lighting files from a temporary folder and checks both the values kept in the Lighting
// object and the state that arrives in OpenGL. Constructing the object already sets the global
// ambient, the local viewer and the enabled lights, while apply() is called before light positions
// and colours are queried. The context is shared with the other graphics tests, so a test that
// enables lights turns them off again.
class LightingFile : public GLTest {
protected:
    std::unique_ptr<Lighting> read(const std::string& text) {
        std::unique_ptr<Lighting> lighting;
        captureStdout([&] { lighting = std::make_unique<Lighting>(dir.write("scene.lighting", text)); });
        return lighting;
    }
    TempDir dir;
};

TEST_F(LightingFile, AnEmptyFileGivesNoLightsABlackAmbientAndALocalViewer) {
    auto l = read("");
    for (bool enabled : l->lightEnabled) EXPECT_FALSE(enabled);
    // OpenGL starts with an ambient of 0.2 and no local viewer, so these values show that even an
    // empty file sets both.
    GLfloat ambient[4];
    glGetFloatv(GL_LIGHT_MODEL_AMBIENT, ambient);
    EXPECT_EQ(std::vector<float>(ambient, ambient + 4), std::vector<float>({0, 0, 0, 1}));
    GLint localViewer = 0;
    glGetIntegerv(GL_LIGHT_MODEL_LOCAL_VIEWER, &localViewer);
    EXPECT_EQ(localViewer, GL_TRUE);
    EXPECT_FALSE(glIsEnabled(GL_LIGHT0));
}

TEST_F(LightingFile, DerivesEachEnabledLightsColours) {
    // OpenGL guarantees only lights 0 to 7; the entry for light 8 must not stop the file from
    // being read.
    auto l = read("*globalAmbientIntensity\n0.25\n*enableSpecularTerm\nfalse\n"
                  "*lightEnabled_2\ntrue\n*lightIntensity_2\n0.5\n*position_2_X\n3\n*position_2_DIR\n0\n"
                  "*lightEnabled_8\ntrue\n");
    EXPECT_TRUE(l->lightEnabled[2]);
    EXPECT_EQ(std::vector<float>(l->ambient[2], l->ambient[2] + 4), std::vector<float>({0.5f, 0.5f, 0.5f, 1}));
    EXPECT_EQ(std::vector<float>(l->diffuse[2], l->diffuse[2] + 4), std::vector<float>({0.5f, 0.5f, 0.5f, 1}));
    // With the specular term disabled the colour is black whatever the intensity, but alpha stays
    // 1.
    EXPECT_EQ(std::vector<float>(l->specular[2], l->specular[2] + 4), std::vector<float>({0, 0, 0, 1}));
    EXPECT_EQ(std::vector<float>(l->position[2], l->position[2] + 4), std::vector<float>({3, 0, 0, 0}));
    EXPECT_TRUE(glIsEnabled(GL_LIGHT2));
    GLfloat ambient[4];
    glGetFloatv(GL_LIGHT_MODEL_AMBIENT, ambient);
    EXPECT_EQ(ambient[0], 0.25f);

    glMatrixMode(GL_MODELVIEW);
    // The position is transformed by the modelview matrix when it is set, so it reads back as 3,
    // 0, 0, 0 only under the identity.
    glLoadIdentity();
    l->apply();
    GLfloat position[4], diffuse[4];
    glGetLightfv(GL_LIGHT2, GL_POSITION, position);
    glGetLightfv(GL_LIGHT2, GL_DIFFUSE, diffuse);
    EXPECT_EQ(std::vector<float>(position, position + 4), std::vector<float>({3, 0, 0, 0}));  // directional
    EXPECT_EQ(diffuse[1], 0.5f);
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    glDisable(GL_LIGHT2);
    glDisable(GL_LIGHTING);
}

TEST_F(LightingFile, SignalsCodeOneWhenTheFileCannotBeRead) {
    int code = 0;
    captureStdout([&] {
        try {
            Lighting lighting(dir.file("absent.lighting"));
        } catch (int c) {
            code = c;
        }
    });
    EXPECT_EQ(code, 1);
    // Reset so that the second 1 can only come from the file whose position is not a number.
    code = 0;
    captureStdout([&] {
        try {
            Lighting lighting(dir.write("nan.lighting", "*position_0_X\nnan\n"));
        } catch (int c) {
            code = c;
        }
    });
    EXPECT_EQ(code, 1);
}
}  // namespace
