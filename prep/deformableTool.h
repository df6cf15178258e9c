#pragma once
// The held tool as a deformable body for the deformable distance field
// mode: its volume mesh (an elongated blob in the capsule's place, held
// along its top quarter), its own modes and exact cubic polynomial, one
// domain with the rest-shape distance field, proxies spread over the volume
// with their displacement and gradient modes, and the field's
// configuration and domain list.

#include <string>

#include "prep/stvkMaterial.h"

struct DeformableToolOptions {
    ElasticMaterial material;
    int modes = 8;
    int elements = 6;   // cells per side of the blob's grid
    int proxies = 48;   // proxy vertices of the domain
    int neighbours = 5;  // K
    double compliance = 1.0;
};

struct DeformableToolSummary {
    int numVertices = 0, numTets = 0, numProxies = 0, numModes = 0;
    double baseFrequency = 0.0;  // Hz
};

// Writes into dir: tool.obj (the tool's surface), tool.dist (its signed
// field, also the domain's), tool.U and tool.cubic (its modes on the
// surface and its polynomial), toolDomain0.{proxy.obj,phi,psi,domain},
// tool.domains and ddf.config. radius and length are the capsule's the
// tool replaces. An empty string or the reason it failed.
std::string writeDeformableTool(const std::string& dir, double radius, double length, int fieldResolution,
                                const DeformableToolOptions& options, DeformableToolSummary& summary);
