#pragma once
// A one-line progress bar with the elapsed and the estimated remaining time,
// redrawn in place on standard output, for the long steps of the scene
// preparation.

#include <chrono>
#include <string>

class ProgressBar {
public:
    explicit ProgressBar(std::string label);
    // Redraws at most a few times a second, and always at completion.
    void update(long long done, long long total);
    // Ends the line; returns the seconds since the bar was created.
    double finish();

private:
    std::string label_;
    std::chrono::steady_clock::time_point start_, lastDraw_;
    bool drawn_ = false;
};
