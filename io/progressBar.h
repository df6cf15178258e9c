#pragma once
// A progress bar with the elapsed and the estimated remaining time, for the
// long offline steps (scene preparation, distance-field builds). On a
// terminal it is one line redrawn in place; into a log or a pipe it writes a
// line at every tenth of the work, so a log shows how the work went without
// a line per update.
//
// A step made of unlike parts (a factorisation, then solves) shows each part
// as a phase on a line of its own; at the end the bar prints every phase's
// time and its share of the step, so the shares are measured, not guessed.

#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class ProgressBar {
public:
    explicit ProgressBar(std::string label, std::FILE* out = stdout);
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    // Starts a phase, shown as "label: name"; the phase before it ends.
    void phase(std::string name);
    // done of total units of the current phase (or of the whole bar when it
    // has no phases). Redraws at most a few times a second, and always at
    // completion. Safe to call from several threads.
    void update(long long done, long long total);
    // Prints text (ending in a newline) above the bar, which goes on below it.
    void message(const std::string& text);
    // Ends the bar (with phases: prints their times and shares); returns the
    // seconds since the bar was created.
    double finish();

private:
    using Clock = std::chrono::steady_clock;
    void endLine();
    void endPhase(Clock::time_point now);

    std::string label_, phaseName_;
    std::FILE* out_;
    bool inPlace_;  // a terminal: one line redrawn
    Clock::time_point start_, phaseStart_, lastDraw_;
    bool lineOpen_ = false, drawn_ = false, finished_ = false;
    int lastTenth_ = -1;
    std::vector<std::pair<std::string, double>> phases_;  // ended phases and their seconds
    std::mutex mutex_;
};

// "m:ss" of a number of seconds.
std::string formatMinutesSeconds(double seconds);
