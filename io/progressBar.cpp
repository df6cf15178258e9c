/*
 * Reports progress with the elapsed time and an estimate of the time left, redrawing one line on a
 * terminal and printing separate lines elsewhere. phase, update, message and finish each hold the
 * same mutex, so threads can share the bar; endLine and endPhase take no lock and rely on the
 * caller's. Starting a phase records the time of the previous one, and finish turns those records
 * into a summary.
 */
#include "io/progressBar.h"

#include <unistd.h>

#include <algorithm>

namespace {
constexpr int kWidth = 30;
constexpr auto kRedrawInterval = std::chrono::milliseconds(200);
}  // namespace

// Rounds to the nearest second, with negative times as zero: 89.6 becomes 90 and prints as "1:30".
std::string formatMinutesSeconds(double s) {
    char text[32];
    long long total = static_cast<long long>(std::max(0.0, s) + 0.5);
    std::snprintf(text, sizeof text, "%lld:%02lld", total / 60, total % 60);
    return text;
}

ProgressBar::ProgressBar(std::string label, std::FILE* out)
    : label_(std::move(label)),
      out_(out),
      inPlace_(isatty(fileno(out)) != 0),
      start_(Clock::now()),
      phaseStart_(start_),
      lastDraw_(start_) {}

void ProgressBar::phase(std::string name) {
    std::lock_guard lock(mutex_);
    const Clock::time_point now = Clock::now();
    if (!phaseName_.empty()) endPhase(now);
    endLine();
    phaseName_ = std::move(name);
    phaseStart_ = now;
    // Lets the new phase draw at its first update: a false drawn_ lifts the time limit, and -1
    // equals no tenth.
    drawn_ = false;
    lastTenth_ = -1;
}

void ProgressBar::update(long long done, long long total) {
    std::lock_guard lock(mutex_);
    if (finished_) return;
    const Clock::time_point now = Clock::now();
    // A total of zero counts as complete, which also avoids dividing by it.
    const double fraction = total > 0 ? std::clamp(double(done) / double(total), 0.0, 1.0) : 1.0;
    const int tenth = static_cast<int>(fraction * 10);
    if (inPlace_) {
        // On a terminal, redraws are at least 200 ms apart, except that completion is drawn at
        // once. Elsewhere a line is printed only when the tenth changes.
        if (fraction < 1.0 && drawn_ && now - lastDraw_ < kRedrawInterval) return;
    } else if (tenth == lastTenth_) {
        return;
    }
    lastDraw_ = now;
    drawn_ = true;
    lastTenth_ = tenth;
    const double elapsed = std::chrono::duration<double>(now - phaseStart_).count();
    // Assumes a steady pace: 30 s at a fraction of 0.25 leave 30 * 0.75 / 0.25 = 90 s.
    const std::string remaining =
        fraction > 0 ? formatMinutesSeconds(elapsed * (1.0 - fraction) / fraction) : std::string("?");
    const std::string name = phaseName_.empty() ? label_ : label_ + ": " + phaseName_;
    const int percent = static_cast<int>(fraction * 100);
    if (inPlace_) {
        const int filled = static_cast<int>(fraction * kWidth);
        std::fprintf(out_, "\r%-34s [%s%s] %3d%%  elapsed %s  remaining %s ", name.c_str(),
                     std::string(filled, '#').c_str(), std::string(kWidth - filled, '.').c_str(), percent,
                     formatMinutesSeconds(elapsed).c_str(), remaining.c_str());
        lineOpen_ = true;
    } else {
        std::fprintf(out_, "%s %3d%%  elapsed %s  remaining %s\n", name.c_str(), percent,
                     formatMinutesSeconds(elapsed).c_str(), remaining.c_str());
    }
    std::fflush(out_);
}

void ProgressBar::message(const std::string& text) {
    std::lock_guard lock(mutex_);
    endLine();
    std::fputs(text.c_str(), out_);
    std::fflush(out_);
    drawn_ = false;  // the next update redraws at once
}

double ProgressBar::finish() {
    std::lock_guard lock(mutex_);
    const Clock::time_point now = Clock::now();
    const double elapsed = std::chrono::duration<double>(now - start_).count();
    // A repeated call prints nothing, but still returns the time since construction.
    if (finished_) return elapsed;
    finished_ = true;
    if (!phaseName_.empty()) endPhase(now);
    endLine();
    if (!phases_.empty()) {
        std::string line = label_ + ":";
        for (std::size_t i = 0; i < phases_.size(); ++i) {
            char part[160];
            std::snprintf(part, sizeof part, "%s %s %.2f s (%.0f%%)", i ? "," : "", phases_[i].first.c_str(),
                          phases_[i].second, elapsed > 0 ? 100.0 * phases_[i].second / elapsed : 0.0);
            line += part;
        }
        std::fprintf(out_, "%s\n", line.c_str());
    }
    std::fflush(out_);
    return elapsed;
}

void ProgressBar::endLine() {
    if (lineOpen_) std::fputc('\n', out_);
    lineOpen_ = false;
}

void ProgressBar::endPhase(Clock::time_point now) {
    phases_.emplace_back(phaseName_, std::chrono::duration<double>(now - phaseStart_).count());
}
