#include "reduced/modalSoundFilter.h"
#include "reduced/soundDecayScaling.h"
#include "support/captureStdout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {
constexpr double kSample = 1.0 / 44100;
const double kTwoPi = 2 * M_PI;
}  // namespace

TEST(ModalSoundFilter, UndampedPoleLiesOnTheUnitCircle) {
    const double omega = kTwoPi * 100;
    ModalSoundFilter filter(1.0, 0.0, omega * omega, kSample);
    EXPECT_EQ(filter.dampingRatio(), 0.0);
    EXPECT_EQ(filter.decayRate(), 0.0);
    EXPECT_DOUBLE_EQ(filter.dampedFrequency(), omega);
    EXPECT_DOUBLE_EQ(std::abs(filter.pole()), 1.0);
    EXPECT_DOUBLE_EQ(std::arg(filter.pole()), omega * kSample);
}

TEST(ModalSoundFilter, DecayTimeSetsThePoleRadius) {
    // Scaling 1, decay time 2 s: the envelope falls to a tenth in 2 s.
    ModalSoundFilter filter(1.0, soundDampingForDecay(1.0, 2.0), std::pow(kTwoPi * 440, 2), kSample);
    EXPECT_DOUBLE_EQ(filter.damping(), std::log(10.0));
    EXPECT_NEAR(std::abs(filter.pole()), std::exp(-kSample * std::log(10.0) / 2), 1e-15);
    EXPECT_NEAR(std::pow(std::abs(filter.pole()), 2 * 44100), 0.1, 1e-9);
}

// The gain's imaginary part is the oscillator's displacement one sample after
// a unit force is switched on at rest.
TEST(ModalSoundFilter, GainIsTheOneSampleStepResponse) {
    const double M = 2.0, K = 2.0 * std::pow(kTwoPi * 3000, 2), C = 900.0;
    ModalSoundFilter filter(M, C, K, kSample);
    const double sigma = filter.decayRate(), wd = filter.dampedFrequency();
    const double step = (1 - std::exp(sigma * kSample) *
                                 (std::cos(wd * kSample) - sigma / wd * std::sin(wd * kSample))) / K;
    EXPECT_NEAR(filter.gain().imag(), step, 1e-12 * step);
    EXPECT_DOUBLE_EQ(filter.dampingRatio(), C / (2 * M * std::sqrt(K / M)));
}

// A refused tuning keeps the previous one; a refused construction throws 1.
TEST(ModalSoundFilter, RejectsWhatHasNoDecayingOscillation) {
    struct Case {
        double damping, K;  // K = 400 is omega0 = 20 with M = 1
        const char* printed;
    };
    const Case cases[] = {
        {40.0, 400.0, "Error: ksi = 1 >= 1 . The IIR filter only supports underdamped systems.\n"},
        {100.0, 400.0, "Error: ksi = 2.5 >= 1 . The IIR filter only supports underdamped systems.\n"},
        // A negative decay time: the filter would grow, and past ksi = -1
        // its damped frequency was not a number.
        {-4.0, 400.0, "Error: ksi = -0.1 < 0 . The IIR filter does not support negative damping.\n"},
        {-100.0, 400.0, "Error: ksi = -2.5 < 0 . The IIR filter does not support negative damping.\n"},
        {NAN, 400.0, "Error: ksi = NAN >= 1 . The IIR filter only supports underdamped systems.\n"},
        // A frequency that overflowed to infinity gave a pole that was not a
        // number.
        {4.0, INFINITY, "Error: the natural frequency INF rad/s is not a positive finite number.\n"},
        {4.0, 0.0, "Error: the natural frequency 0 rad/s is not a positive finite number.\n"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.printed);
        int thrown = 0;
        EXPECT_EQ(captureStdout([&] {
                      try {
                          ModalSoundFilter rejected(1.0, c.damping, c.K, kSample);
                      } catch (int code) {
                          thrown = code;
                      }
                  }),
                  c.printed);
        EXPECT_EQ(thrown, 1);
        if (c.K != 400.0) continue;  // re-tuning keeps the stiffness
        ModalSoundFilter filter(1.0, 4.0, c.K, kSample);
        const auto pole = filter.pole();
        const auto gain = filter.gain();
        int status = 0;
        EXPECT_EQ(captureStdout([&] { status = filter.tune(c.damping); }), c.printed);
        EXPECT_EQ(status, 1);
        EXPECT_EQ(filter.damping(), 4.0);
        EXPECT_EQ(filter.pole(), pole);
        EXPECT_EQ(filter.gain(), gain);
    }
}

TEST(ModalSoundFilter, ResetKeepsTheTuning) {
    ModalSoundFilter filter(1.0, 3.0, 1e6, kSample);
    const auto pole = filter.pole();
    const auto gain = filter.gain();
    filter.resetState();
    EXPECT_EQ(filter.state(), (std::array<double, 3>{0, 0, 0}));
    EXPECT_EQ(filter.pole(), pole);
    EXPECT_EQ(filter.gain(), gain);
}

TEST(DecayTimeScaling, AppliesOrRevertsAsAWhole) {
    // omega0 = 2 pi 10 and 2 pi 1000; decay times 1 s and 0.01 s. The damping
    // of mode 0 reaches critical once scaling * 1 s <= ln 10 / omega0.
    const std::vector<double> decayTimes = {1.0, 0.01};
    const double critical = std::log(10.0) / (kTwoPi * 10);
    struct Case {
        const char* what;
        double requested;
        double inForce;
    };
    const Case cases[] = {{"accepted", 2.0, 2.0},
                          {"negative means the last applied", -1.0, 0.5},
                          {"one filter overdamped", critical * 0.9, 0.5},
                          {"zero", 0.0, 0.5}};
    for (const Case& c : cases) {
        std::vector<ModalSoundFilter> filters;
        filters.emplace_back(1.0, soundDampingForDecay(0.5, 1.0), std::pow(kTwoPi * 10, 2), kSample);
        filters.emplace_back(1.0, soundDampingForDecay(0.5, 0.01), std::pow(kTwoPi * 1000, 2), kSample);
        double result = 0;
        captureStdout([&] { result = applyDecayTimeScaling(filters, decayTimes, c.requested, 0.5); });
        EXPECT_DOUBLE_EQ(result, c.inForce) << c.what;
        for (int i = 0; i < 2; i++)
            EXPECT_DOUBLE_EQ(filters[i].damping(), 2 * std::log(10.0) / (c.inForce * decayTimes[i]))
                << c.what << " filter " << i;
    }
}
