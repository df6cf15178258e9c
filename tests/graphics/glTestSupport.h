#pragma once
// What the graphics tests share: one GL context for the whole test program
// (under Xvfb), fixture files, and picture comparison.

#include "graphics/glContext.h"
#include "graphics/glHeaders.h"
#include "graphics/glutDisplay.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

// Once the last test has run, the GL work is finished and the display
// closed, before the end of the program destroys anything.
class DisplayClosing : public testing::EmptyTestEventListener {
    void OnTestProgramEnd(const testing::UnitTest&) override { closeDisplay(); }
};

// Creates the context on first use; every later call finds it current.
inline bool glContextReady() {
    static const bool ready = [] {
        testing::UnitTest::GetInstance()->listeners().Append(new DisplayClosing);
        return createGLUTContext("hapticsim graphics tests");
    }();
    return ready;
}

// Fixture of tests that draw: skips nothing; a missing display is a failure.
class GLTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(glContextReady()) << "the graphics tests need an X display (Xvfb)"; }
};

// The share of pixels whose channels all differ by at most `tolerance`.
inline double shareOfMatchingPixels(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b,
                                    int tolerance) {
    if (a.size() != b.size() || a.empty()) return 0.0;
    std::size_t matching = 0;
    for (std::size_t p = 0; p < a.size(); p += 3) {
        bool same = true;
        for (int c = 0; c < 3; ++c) same = same && std::abs(int(a[p + c]) - int(b[p + c])) <= tolerance;
        matching += same;
    }
    return double(matching) / double(a.size() / 3);
}

// The share of pixels that differ from the background colour.
inline double shareOfDrawnPixels(const std::vector<unsigned char>& rgb, const unsigned char background[3]) {
    std::size_t drawn = 0;
    for (std::size_t p = 0; p < rgb.size(); p += 3)
        drawn += rgb[p] != background[0] || rgb[p + 1] != background[1] || rgb[p + 2] != background[2];
    return rgb.empty() ? 0.0 : double(drawn) / double(rgb.size() / 3);
}
