/*
 * Makes the radius coefficients match the current tree and modes. A first load is checked against
 * r and the node count; if it fails or disagrees, the tree writes a new file and the same check
 * runs on that. The coefficients always come from a file, even just after they were computed.
 */
#include "geometry/radiusCorrectionStartup.h"

#include <cstdio>
#include <cstdlib>

namespace {

// Loads the file; returns 0, the loader's code, or the stale code.
int tryLoad(const std::string& path, int r, int numNodes, BDTreeRadiusCoefficients& coefficients) {
    // The loader reports failure by throwing an int, which becomes the return code here;
    // exceptions of other types pass through to the caller.
    try {
        coefficients.load(path.c_str());
    } catch (int code) {
        return code;
    }
    // A stale file has already filled coefficients by now, which lets the caller print the r and
    // node count it found.
    if (coefficients.r() == r && coefficients.numNodes() == numNodes)
        return 0;
    return kStaleRadiusCorrectionFile;
}

}  // namespace

std::string radiusCorrectionPath(const char* treePath) { return std::string(treePath) + ".radiusCorrection.float"; }

void loadOrGenerateRadiusCoefficients(const BDTree& tree, const char* treePath, const double* U, int numRows, int r,
                                      BDTreeRadiusCoefficients& coefficients) {
    const std::string path = radiusCorrectionPath(treePath);
    const int numNodes = static_cast<int>(tree.nodes().size());
    std::printf("Loading BD-Tree radius correction coefficients from %s...\n", path.c_str());
    const int code = tryLoad(path, r, numNodes, coefficients);
    if (code == 0)
        return;
    if (code == kStaleRadiusCorrectionFile)
        std::printf("BD-Tree radius correction file is stale (r: %d numNodes: %d; expected r: %d numNodes: %d). "
                    "Generating it now...\n",
                    coefficients.r(), coefficients.numNodes(), r, numNodes);
    else
        std::printf("BD-Tree radius correction file doesn't exist (error code: %d). Generating it now...\n", code);
    tree.writeRadiusCoefficients(U, numRows, r, path.c_str());
    std::printf("BD-Tree radius correction file generated. Re-loading BD-Tree radius correction coefficients...\n");
    // A file that could not be rewritten is still stale, and fails here.
    const int reloadCode = tryLoad(path, r, numNodes, coefficients);
    // The reload also reveals a failed write, since no result of the writing call is looked at.
    if (reloadCode != 0) {
        std::printf("ERROR: Failed to initialize BD-Tree radius correction coefficients. Error code: %d\n", reloadCode);
        std::exit(1);
    }
}
