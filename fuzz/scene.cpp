// A whole prepared scene: the configuration of a small scene made by scene
// preparation (four modes, 300 points) with the input appended (a later key overrides an earlier one, so the input can
// point any key at any of the scene's files, switch modes or change
// numbers), read and assembled as both programs do. A scene refused
// ends the program with status 1 after its message; a scene assembled is
// consistent: one point count across the point shell, its modes, the tree
// and the contact scene, one mode count across the modes, the polynomial,
// the radius bounds and the reduced coordinates, finite rest positions and
// normals.

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "config/sceneConfiguration.h"
#include "scene/sceneAssembly.h"
#include "support/fuzzSupport.h"

namespace fs = std::filesystem;

namespace {

// A scratch copy of the scene, made once, is the working folder: the
// configuration names its files relative to it, and a radius-correction
// file generated for another tree lands there.
struct SceneCopy {
    std::string configuration;     // the original text
    std::set<std::string> files;  // what the copy held at first
};

const SceneCopy& sceneCopy() {
    static const SceneCopy copy = [] {
        const fs::path folder = fuzz::scratchPath("scene");
        fs::remove_all(folder);
        fs::copy(HAPTICSIM_FUZZ_SCENE, folder, fs::copy_options::recursive);
        if (chdir(folder.c_str()) != 0) fuzz::finding("cannot enter the scene copy");
        SceneCopy c;
        std::ifstream in("scene.config", std::ios::binary);
        c.configuration.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        for (const auto& entry : fs::recursive_directory_iterator(".")) c.files.insert(entry.path().string());
        return c;
    }();
    return copy;
}

// Files an earlier input made (radius-correction files of other trees).
void removeNewFiles(const SceneCopy& copy) {
    std::set<std::string> made;
    for (const auto& entry : fs::recursive_directory_iterator("."))
        if (copy.files.count(entry.path().string()) == 0) made.insert(entry.path().string());
    for (const std::string& path : made) fs::remove_all(path);
}

void requireFinite(const float* values, std::size_t count, const char* what) {
    for (std::size_t i = 0; i < count; ++i) fuzz::require(std::isfinite(values[i]), what);
}

void checkAssembled(const HapticScene& scene) {
    const int N = scene.numPoints, r = scene.r;
    fuzz::require(scene.restPositions.size() == 3 * static_cast<std::size_t>(N), "rest positions are not 3 per point");
    requireFinite(scene.restPositions.data(), scene.restPositions.size(), "a rest position is not finite");
    fuzz::require(scene.tree.numPoints() == N, "the tree covers another number of points");
    fuzz::require(scene.pointShellModes && scene.pointShellModes->numVertices() == N &&
                      scene.pointShellModes->numModes() == r,
                  "the point-shell modes disagree with the points or the modes");
    fuzz::require(scene.q.size() == static_cast<std::size_t>(r), "q does not hold one entry per mode");
    fuzz::require(!scene.cubic || scene.cubic->r() == r, "the polynomial has another number of modes");
    fuzz::require(scene.radiusCoefficients.r() == r &&
                      scene.radiusCoefficients.numNodes() == static_cast<int>(scene.tree.nodes().size()),
                  "the radius bounds disagree with the modes or the tree");
    fuzz::require(!scene.normalCorrection || scene.normalCorrection->numVertices() == N,
                  "the normal correction covers another number of points");
    fuzz::require(scene.state != nullptr, "no haptic state was made");
    const ContactScene& contact = scene.state->contactScene;
    fuzz::require(contact.numPoints == N, "the contact scene has another number of points");
    if (contact.normals != nullptr) requireFinite(contact.normals, 3 * static_cast<std::size_t>(N), "a normal is not finite");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const SceneCopy& copy = sceneCopy();
    removeNewFiles(copy);
    {
        std::ofstream out("scene.config", std::ios::binary | std::ios::trunc);
        out << copy.configuration;
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    SceneConfiguration config{};
    PanelVariables variables;
    PanelContext settings{config, variables};
    AssembledScene scene;
    auto assemble = [&] {
        readSceneConfiguration("scene.config", false, config);
        assembleScene(config, scene, settings);
    };
    if (!fuzz::loadsOrRefusesCleanly(assemble)) return 0;
    checkAssembled(scene.haptic);
    return 0;
}
