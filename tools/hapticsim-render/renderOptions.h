#pragma once
// The command line of hapticsim-render.

#include <string>

struct RenderOptions {
    std::string objPath, outputPath;
    std::string modesPath;     // modal matrix, 3N x r; empty: the rest shape
    std::string qPath;         // reduced coordinates, r x 1
    std::string lightingPath;  // empty: one light from the viewer
    bool randomQ = false;
    unsigned seed = 1;
    double scale = 1.0;  // random q entries lie in [-scale, scale]
    bool gpu = true;
    int width = 512, height = 512;
};

// 0 to render, 1 on a usage error (after a message), 2 after --help.
int parseRenderOptions(int argc, char** argv, RenderOptions& options);
