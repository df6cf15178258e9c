/*
 * Builds the overlay as a list of positioned, coloured strings and makes no drawing calls.
 * overlayLines passes one output vector, wrapped in Lines, through the three layout functions,
 * which append to it from the snapshot and the inputs. The upper columns count down from the
 * window height, while the bottom lines sit at fixed heights. Nothing is kept between calls, so
 * the same arguments give the same lines.
 */
#include "ui/overlayText.h"

#include <cstdarg>
#include <cstdio>

namespace {

constexpr float kBlue[3] = {0.0f, 0.0f, 1.0f};
constexpr float kRed[3] = {1.0f, 0.0f, 0.0f};
constexpr float kGreen[3] = {0.2f, 0.52f, 0.03f};
constexpr float kGrey[3] = {0.35f, 0.35f, 0.35f};

// Text past 255 characters is cut off, since vsnprintf bounds the write and still terminates the
// buffer.
std::string format(const char* fmt, ...) {
    char buffer[256];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(buffer, sizeof buffer, fmt, args);
    va_end(args);
    return buffer;
}

// Adding a half before the cast rounds non-negative times to the nearest microsecond: 0.0000127 s
// becomes 12.7, then 13.2, then 13.
int microseconds(double seconds) { return static_cast<int>(seconds * 1000000 + 0.5); }

struct Lines {
    std::vector<OverlayLine>& out;
    void add(int x, int y, OverlayFont font, const float* c, std::string text) {
        out.push_back({x, y, font, {c[0], c[1], c[2]}, std::move(text)});
    }
};

// Reads three consecutive entries, so the caller selects the second triple by passing the array
// advanced by 3.
std::string temperatures(const char* label, const int* percent) {
    return std::string(label) + temperatureField(percent[0]) + " " + temperatureField(percent[1]) + " " +
           temperatureField(percent[2]);
}

// The column at the upper right: temperatures, forces, scheduler status.
void rightColumn(Lines& lines, const SimulationSnapshot& s, const OverlayInputs& in, int W, int H) {
    // Each later line lowers y inside its own add call, so a line that is not shown leaves no gap.
    // With H = 600 the first line is at 582 and the next one shown at 562, whichever it is.
    int y = H - 18;
    lines.add(W - 265, y, OverlayFont::Small, kBlue, temperatures("Temper. 0-2: ", s.motorTemperatures));
    if (in.deviceOutputDOF == 6)
        lines.add(W - 265, y -= 20, OverlayFont::Small, kBlue, temperatures("Temper. 3-5: ", s.motorTemperatures + 3));
    if (in.displayForcesAndTorques) {
        lines.add(W - 265, y -= 20, OverlayFont::Small, kBlue,
                  format("Forces [N]: %.2f %.2f %.2f", s.force[0], s.force[1], s.force[2]));
        lines.add(W - 265, y -= 20, OverlayFont::Small, kBlue,
                  format("Torques [mNm]: %d %d %d", static_cast<int>(s.torque[0] + 0.5),
                         static_cast<int>(s.torque[1] + 0.5), static_cast<int>(s.torque[2] + 0.5)));
    }
    // A pause or a frame dump suppresses this message even when the scheduler is stopped; a pause
    // has its own line below.
    if (in.schedulerStopped && !in.paused && !in.frameDumping)
        lines.add(W - 225, y -= 20, OverlayFont::Small, kRed, "Scheduler stopped.");
    if (in.paused) lines.add(W - 265, y -= 20, OverlayFont::Small, kRed, "Simulation paused");
}

// The column at the upper left: budgets, nodes, contacts, stage timings.
void leftColumn(Lines& lines, const SimulationSnapshot& s, const OverlayInputs& in, int H) {
    int y = H - 18;
    lines.add(10, y, OverlayFont::Small, kBlue,
              format("Cold GD: %d | Warm GD: %d | Tree: %d", s.lowBudget, s.budget, in.treeNodeCount));
    lines.add(10, y -= 17, OverlayFont::Small, kBlue, format("Tree nodes processed: %04d", s.nodesExpanded));
    lines.add(10, y -= 17, OverlayFont::Small, kBlue, format("Points in contact: %d", s.pointsInContact));
    // The stiffness and stage timings come last in this column, so leaving here moves no other
    // line.
    if (!in.displayContactInfo) return;
    lines.add(10, y -= 20, OverlayFont::Small, kBlue, format("Environment stiffness: %G", in.environmentStiffness));
    static constexpr const char* kStages[6] = {
        "Set state: %02d microsecs",     "Point shell traversal: %02d microsecs",
        "Environment stiffness: %02d microsecs", "Deformations: %02d microsecs",
        "VC: %02d microsecs",            "Render force: %02d microsecs"};
    // The first stage is set off by 20 pixels and the rest by 15. With H = 600 the stiffness line
    // is at 528, so the stages run from 508 down to 433. Each format in kStages must keep exactly
    // one int conversion, and their order must match stageSeconds.
    for (int i = 0; i < 6; i++)
        lines.add(10, y -= (i == 0 ? 20 : 15), OverlayFont::Small, kBlue,
                  format(kStages[i], microseconds(in.stageSeconds[i])));
}

// The lines at the lower left: rates, level of detail, status messages.
void bottomLines(Lines& lines, const SimulationSnapshot& s, const OverlayInputs& in) {
    lines.add(10, 132, OverlayFont::Small, kBlue, format("Graphics: %d Hz", static_cast<int>(s.graphicsRate)));
    lines.add(10, 115, OverlayFont::Small, kBlue, format("Haptics: %d Hz", static_cast<int>(s.servoRate)));
    lines.add(10, 89, OverlayFont::Large, kBlue, format("Microsecs: %04d", s.servoTickMicroseconds));
    // Levels count from 0 in the snapshot and from 1 on screen, so level 0 reads "LOD: 1".
    lines.add(10, 60, OverlayFont::Large, kBlue, format("LOD: %d", s.renderedLevel + 1));
    if (s.workspaceIndexing)
        lines.add(10, 40, OverlayFont::Small, kGreen,
                  "Workspace indexing: you can now reposition the haptic handle.");
    if (in.overTemperature)
        lines.add(10, 20, OverlayFont::Small, kRed,
                  "Motor temperature is too high. Temporarily ramping down forces/torques.");
    if (in.handleFollowsMouse) lines.add(10, 4, OverlayFont::Small, kGrey, kHandleBindingsLine);
}

}  // namespace

std::string temperatureField(int percent) {
    // Both ends are valid readings: 0 gives "00%" and 100 gives "100%", while -1 or 101 gives
    // dashes.
    if (percent < 0 || percent > 100) return "---";
    return format("%02d%%", percent);
}

std::vector<OverlayLine> overlayLines(const SimulationSnapshot& snapshot, const OverlayInputs& inputs, int width,
                                      int height) {
    std::vector<OverlayLine> out;
    Lines lines{out};
    leftColumn(lines, snapshot, inputs, height);
    rightColumn(lines, snapshot, inputs, width, height);
    bottomLines(lines, snapshot, inputs);
    return out;
}
