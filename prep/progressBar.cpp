/*
 * Draws a text progress line whose times are measured from the bar's construction; update()
 * repaints it and finish() closes it.
 */
#include "prep/progressBar.h"

#include <cstdio>

namespace {
constexpr int kWidth = 30;

std::string formatSeconds(double s) {
    char text[32];
    // Rounds to the nearest second: 89.6 becomes 90 and prints as 1:30.
    int total = static_cast<int>(s + 0.5);
    std::snprintf(text, sizeof text, "%d:%02d", total / 60, total % 60);
    return text;
}
}  // namespace

ProgressBar::ProgressBar(std::string label)
    : label_(std::move(label)), start_(std::chrono::steady_clock::now()), lastDraw_(start_) {}

void ProgressBar::update(long long done, long long total) {
    auto now = std::chrono::steady_clock::now();
    // The first call and the completing one get past this limit, so even a short step shows its
    // final state.
    if (done < total && drawn_ && now - lastDraw_ < std::chrono::milliseconds(200)) return;
    lastDraw_ = now;
    drawn_ = true;
    double fraction = total > 0 ? double(done) / double(total) : 1.0;
    double elapsed = std::chrono::duration<double>(now - start_).count();
    // Assumes a steady rate: a quarter done after 10 s leaves 10 * 0.75 / 0.25 = 30 s.
    double remaining = fraction > 0 ? elapsed * (1.0 - fraction) / fraction : 0.0;
    int filled = static_cast<int>(fraction * kWidth);
    std::printf("\r%-28s [%s%s] %3d%%  elapsed %s  remaining %s", label_.c_str(), std::string(filled, '#').c_str(),
                std::string(kWidth - filled, '.').c_str(), static_cast<int>(fraction * 100),
                formatSeconds(elapsed).c_str(), formatSeconds(remaining).c_str());
    // The line has no newline yet, so it must be flushed to appear.
    std::fflush(stdout);
}

double ProgressBar::finish() {
    double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    if (drawn_) std::printf("\n");
    std::fflush(stdout);
    return elapsed;
}
