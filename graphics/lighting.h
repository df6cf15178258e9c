#pragma once
// The scene's lights, read from a lighting file: up to eight grey OpenGL
// lights and the global ambient light. A GL context must be current.

#include <string>

class Lighting {
public:
    static constexpr int kNumLights = 8;

    // Reads the file and sets the light model and which lights are on;
    // throws the int 1 when the file cannot be read.
    explicit Lighting(const std::string& path);

    // Reads the file and sets every enabled light's colours without
    // touching OpenGL; throws the int 1 when the file cannot be read.
    static Lighting read(const std::string& path);

    // Sets every enabled light's position and colours, then enables lighting.
    void apply() const;

    float globalAmbientIntensity = 0.0f;
    bool localViewer = true;
    bool twoSidedLighting = false;
    bool lightEnabled[kNumLights] = {};
    float position[kNumLights][4] = {};  // X, Y, Z, DIR (0: directional)
    float ambient[kNumLights][4] = {};
    float diffuse[kNumLights][4] = {};
    float specular[kNumLights][4] = {};
    float lightIntensity[kNumLights] = {};
    bool enableAmbientTerm = true;
    bool enableDiffuseTerm = true;
    bool enableSpecularTerm = true;

private:
    Lighting() = default;
    bool allFinite() const;
};
