/*
 * Reads a lighting file into a Lighting object and hands its values to fixed-function OpenGL. The
 * static read registers the fields as options, parses the file, checks the numbers and derives
 * each enabled light's colours, all without OpenGL. The constructor delegates to read and then
 * sets the light switches and the light model, so a file that fails to load throws before any
 * OpenGL state changes. Positions and colours reach OpenGL only through apply.
 */
#include "graphics/lighting.h"

#include "graphics/glHeaders.h"
#include "io/optionFile.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace {
// Registers one light's options under keys that carry its index, such as lightEnabled_3 and
// position_3_X for i = 3. The index becomes a single digit, so this works for indices 0 to 9 only.
void registerLight(OptionFile& file, Lighting& l, int i) {
    const char c = static_cast<char>('0' + i);
    const auto key = [c](const char* pattern) {
        char text[64];
        std::snprintf(text, sizeof text, pattern, c);
        return std::string(text);
    };
    file.registerOptionalOption(key("lightEnabled_%c").c_str(), &l.lightEnabled[i], false);
    file.registerOptionalOption(key("position_%c_X").c_str(), &l.position[i][0], 0.0f);
    file.registerOptionalOption(key("position_%c_Y").c_str(), &l.position[i][1], 0.0f);
    file.registerOptionalOption(key("position_%c_Z").c_str(), &l.position[i][2], 0.0f);
    // The default of 1 makes a light positional unless the file says otherwise.
    file.registerOptionalOption(key("position_%c_DIR").c_str(), &l.position[i][3], 1.0f);
    file.registerOptionalOption(key("lightIntensity_%c").c_str(), &l.lightIntensity[i], 1.0f);
}

// (I, I, I, 1) when the term is on, (0, 0, 0, 1) when it is off.
void setTerm(float* rgba, bool on, float intensity) {
    const float value = on ? intensity : 0.0f;
    rgba[0] = rgba[1] = rgba[2] = value;
    rgba[3] = 1.0f;
}
}  // namespace

Lighting Lighting::read(const std::string& path) {
    Lighting l;
    OptionFile file;
    file.registerOptionalOption("globalAmbientIntensity", &l.globalAmbientIntensity, 0.0f);
    file.registerOptionalOption("localViewer", &l.localViewer, true);
    file.registerOptionalOption("twoSidedLighting", &l.twoSidedLighting, false);
    file.registerOptionalOption("enableAmbientTerm", &l.enableAmbientTerm, true);
    file.registerOptionalOption("enableDiffuseTerm", &l.enableDiffuseTerm, true);
    file.registerOptionalOption("enableSpecularTerm", &l.enableSpecularTerm, true);
    for (int i = 0; i < kNumLights; ++i) registerLight(file, l, i);
    if (file.readOptionFile(path.c_str()) != 0) throw 1;
    file.printOptionValues();
    if (!l.allFinite()) {
        std::printf("Error: the lighting file %s holds a non-finite number.\n", path.c_str());
        throw 1;
    }
    // The colours depend on the term switches and intensities, so they are derived only after
    // parsing. With intensity 0.7 and the diffuse term off, ambient is (0.7, 0.7, 0.7, 1) and
    // diffuse (0, 0, 0, 1). Disabled lights keep zero colours.
    for (int i = 0; i < kNumLights; ++i) {
        if (!l.lightEnabled[i]) continue;
        setTerm(l.ambient[i], l.enableAmbientTerm, l.lightIntensity[i]);
        setTerm(l.diffuse[i], l.enableDiffuseTerm, l.lightIntensity[i]);
        setTerm(l.specular[i], l.enableSpecularTerm, l.lightIntensity[i]);
    }
    return l;
}

Lighting::Lighting(const std::string& path) : Lighting(read(path)) {
    for (int i = 0; i < kNumLights; ++i) {
        if (lightEnabled[i]) glEnable(GL_LIGHT0 + i);
        else glDisable(GL_LIGHT0 + i);
    }
    if (glGetError() != GL_NO_ERROR) std::printf("Warning: error in the OpenGL state in the Lighting constructor.\n");
    const float g[4] = {globalAmbientIntensity, globalAmbientIntensity, globalAmbientIntensity, 1.0f};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, g);
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, localViewer ? GL_TRUE : GL_FALSE);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, twoSidedLighting ? GL_TRUE : GL_FALSE);
}

// Disabled lights are checked too, so a bad number in one of them also rejects the file.
bool Lighting::allFinite() const {
    bool finite = std::isfinite(globalAmbientIntensity);
    for (int i = 0; i < kNumLights; ++i) {
        finite = finite && std::isfinite(lightIntensity[i]);
        for (float p : position[i]) finite = finite && std::isfinite(p);
    }
    return finite;
}

// OpenGL transforms each position by the modelview matrix current at this call, so the camera
// transform must already be in place for lights fixed in the scene. Which lights are switched on
// is left as the constructor set it.
void Lighting::apply() const {
    for (int i = 0; i < kNumLights; ++i) {
        if (!lightEnabled[i]) continue;
        glLightfv(GL_LIGHT0 + i, GL_POSITION, position[i]);
        glLightfv(GL_LIGHT0 + i, GL_AMBIENT, ambient[i]);
        glLightfv(GL_LIGHT0 + i, GL_DIFFUSE, diffuse[i]);
        glLightfv(GL_LIGHT0 + i, GL_SPECULAR, specular[i]);
    }
    glEnable(GL_LIGHTING);
}
