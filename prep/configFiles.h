#pragma once
// The option files of a prepared scene: the scene configuration with every
// key, the device-name file, the lighting, the simulated device's settings
// and the sound configuration. Paths inside them are relative to the scene
// folder, which the programs use as their working folder.

#include <string>
#include <utility>
#include <vector>

#include "prep/hapticParameters.h"
#include "prep/sceneLayout.h"

// A key and its value line.
using OptionEntries = std::vector<std::pair<std::string, std::string>>;

// Writes "*key" / value pairs after a comment header. An empty string or the
// reason it failed.
std::string writeOptionFile(const std::string& path, const std::string& comment, const OptionEntries& entries);

struct SceneSettings {
    SceneLayout layout;
    double baseFrequency = 1.0;
    int maxNumProcessedNodes = 1000;
    HapticParameters haptics;  // every value set
    bool withSound = true;
    bool deformableDistanceField = false;  // the tool's ddf.config is written beside
};

// The scene configuration's keys and values, in the order the program reads them.
OptionEntries sceneConfigurationEntries(const SceneSettings& settings);

// Writes scene.config, sound.config (when asked) and configFiles/ into dir.
std::string writeConfigurationFiles(const std::string& dir, const SceneSettings& settings, int numSoundModes);
