#pragma once
// Builds a complete scene folder from a built-in shape or a closed OBJ mesh:
// volume mesh, modes, reduced polynomial, point shell with its matrices and
// normals, BD-Tree, rigid tool with its distance field, sound data and every
// configuration file. The destination is checked before any work and
// written as prep/sceneFolder.h says: it never replaces what the tool did
// not make, and a failed run never leaves a scene that looks complete.

#include <string>
#include <utility>
#include <vector>

#include "prep/deformableTool.h"
#include "prep/hapticParameters.h"
#include "prep/rigidTool.h"
#include "prep/stvkMaterial.h"

enum class Shape { Bar, Blob, Obj };

struct PrepOptions {
    Shape shape = Shape::Bar;
    std::string objPath;
    double length = 0.3, width = 0.04, height = 0.04;  // bar, metres
    double radius = 0.08;                              // blob, metres
    int elements = 0;  // cells across the bar thickness, per blob side, across an OBJ extent; 0: default
    ElasticMaterial material;
    int modes = 20;
    int derivatives = 0;  // how many of the modes are modal derivatives
    int points = 20000;
    int fieldResolution = 128;
    int fixAxis = -1;          // 0, 1, 2; -1: the shape's default
    double fixBelow = 0.0;     // coordinate at or below which vertices are fixed
    bool fixBelowGiven = false;
    ToolOptions tool;
    HapticParameters haptics;  // what the user gave; the rest is derived
    int threads = 0;  // of the polynomial, point shell, tree and distance field; 0: one per core
    bool sound = true;
    bool deformableTool = false;  // the tool deforms too: deformable distance field mode
    DeformableToolOptions toolBody;  // with deformableTool
    std::string out;
};

struct PrepSummary {
    int numVertices = 0, numTets = 0, numFixed = 0, numSurfaceVertices = 0, numSurfaceTriangles = 0;
    int numPoints = 0, numTreeLevels = 0, numTreeNodes = 0, fieldResolution = 0, numModes = 0;
    std::vector<double> frequencies;  // of the linear modes
    double pointSpacing = 0.0, objectHeight = 0.0;  // m
    DerivedHaptics haptics;
    double steadyPressForce = 0.0;  // N, what steadyPress.matrix holds
    std::vector<std::pair<std::string, double>> stepSeconds;
    std::vector<double> stepCpuSeconds;  // of all the process's threads
    std::vector<double> peakResidentMB;  // the process's largest resident memory during each step
    long long bytesWritten = 0;
    DeformableToolSummary tool;  // with a deformable tool
};

// 0 on success; 1 after printing "Error: ..." on standard error. In a job
// of several processes (prep/cluster.h) rank 0 writes the scene and the
// others compute their share; any failure ends the whole job.
int prepareScene(const PrepOptions& options, PrepSummary& summary);

void printSummary(const PrepSummary& summary, const std::string& out);
