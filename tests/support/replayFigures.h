/*
 * Maps space-free names to the number after the colon; a repeated name keeps its last value.
 */
#pragma once
// The 'name: value' lines that hapticsim-replay prints, by name.

#include <map>
#include <sstream>
#include <string>

inline std::map<std::string, double> replayFigures(const std::string& output) {
    std::map<std::string, double> out;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        const auto colon = line.find(": ");
        if (colon == std::string::npos || line.find(' ') < colon) continue;
        try {
            // stod runs before the map is indexed, so a failed parse adds no entry.
            out[line.substr(0, colon)] = std::stod(line.substr(colon + 2));
        } catch (...) {
        }
    }
    return out;
}
