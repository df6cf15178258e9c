// The progress bar as a log sees it (output not a terminal): a line per
// tenth of the work, messages between them, and each phase's share.

#include "io/progressBar.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <regex>
#include <string>

using testing::HasSubstr;

namespace {
// A temporary file that stands in for a log. It is declared before the bar in the tests, so it is
// destroyed after the bar that writes to it.
struct LogFile {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file{std::tmpfile(), &std::fclose};
    // The flush brings buffered output into the file before the rewind. Reading runs to the end,
    // so the position is back at the end for later writes.
    std::string text() const {
        std::fflush(file.get());
        std::rewind(file.get());
        std::string all;
        char buffer[256];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file.get())) > 0;) all.append(buffer, n);
        return all;
    }
};

// "label percent" of every bar line, times left out.
std::string barLines(const std::string& text) {
    std::string lines;
    // The label is matched lazily, so the blanks that pad the percentage stay out of it. The
    // remaining time may be a question mark.
    std::regex line(R"(([^\n]*?) +(\d+)%  elapsed \d+:\d\d  remaining (\d+:\d\d|\?)\n)");
    for (std::sregex_iterator it(text.begin(), text.end(), line), end; it != end; ++it)
        lines += (*it)[1].str() + " " + (*it)[2].str() + "\n";
    return lines;
}
}  // namespace

TEST(ProgressBar, WritesALinePerTenthIntoALog) {
    LogFile log;
    ASSERT_TRUE(log.file);
    ProgressBar bar("Work", log.file.get());
    // One tenth is 4 of the 40 steps, so 41 updates give only 11 lines, from 0 to 100.
    for (int done = 0; done <= 40; ++done) bar.update(done, 40);
    bar.update(40, 40);  // completion is shown once
    EXPECT_GE(bar.finish(), 0.0);
    EXPECT_EQ(barLines(log.text()), "Work 0\nWork 10\nWork 20\nWork 30\nWork 40\nWork 50\nWork 60\nWork 70\n"
                                    "Work 80\nWork 90\nWork 100\n");
    EXPECT_THAT(log.text(), HasSubstr("Work   0%  elapsed 0:00  remaining ?\n"));
}

TEST(ProgressBar, PhasesGetTheirOwnLinesAndTheirShareAtTheEnd) {
    LogFile log;
    ProgressBar bar("Modes", log.file.get());
    bar.phase("factorisation");
    bar.update(0, 1);
    bar.update(1, 1);
    bar.phase("eigen-solve");
    // The first update of a phase gets a line at whatever percentage it has, here 30.
    bar.update(3, 10);
    bar.message("Warning: something\n");
    bar.update(10, 10);
    bar.finish();
    bar.update(5, 10);  // after the end: nothing
    const std::string text = log.text();
    EXPECT_EQ(barLines(text), "Modes: factorisation 0\nModes: factorisation 100\nModes: eigen-solve 30\n"
                              "Modes: eigen-solve 100\n");
    EXPECT_THAT(text, HasSubstr("remaining 0:00\nWarning: something\nModes: eigen-solve 100%"));
    std::smatch shares;
    ASSERT_TRUE(std::regex_search(text, shares, std::regex(R"(\nModes: factorisation [0-9.]+ s \((\d+)%\), )"
                                                           R"(eigen-solve [0-9.]+ s \((\d+)%\)\n$)")))
        << text;
    // Both shares are rounded, so their sum can pass 100: 50.5 and 49.5 may print as 51 and 50.
    EXPECT_LE(std::stoi(shares[1]) + std::stoi(shares[2]), 101);
}

TEST(ProgressBar, FormatsMinutesAndSeconds) {
    // Seconds are rounded before they are split, so 59.6 becomes 60 and carries into the minutes.
    // Minutes do not roll over into hours: 3725 is 62 * 60 + 5. Negative times show as zero.
    EXPECT_EQ(formatMinutesSeconds(0.2), "0:00");
    EXPECT_EQ(formatMinutesSeconds(59.6), "1:00");
    EXPECT_EQ(formatMinutesSeconds(3725), "62:05");
    EXPECT_EQ(formatMinutesSeconds(-3), "0:00");
}
