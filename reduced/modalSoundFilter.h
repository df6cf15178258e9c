#pragma once
// One sound mode: a damped oscillator M x'' + C x' + K x = f sampled at a
// fixed interval h, kept as its complex one-sample pole and input gain.

#include <array>
#include <complex>

class ModalSoundFilter {
public:
    // Tunes with C; throws the int error code of `tune` (1) when it refuses.
    ModalSoundFilter(double mass, double damping, double stiffness, double samplingInterval);

    // Recomputes the pole and gain for damping C. Returns 1, printing why and
    // changing nothing, when the damping ratio is 1 or more or negative, or
    // the natural frequency is not a positive finite number.
    int tune(double damping);
    void resetState() { state_ = {}; }

    double damping() const { return damping_; }
    double naturalFrequency() const { return omega0_; }  // rad/s
    double dampingRatio() const { return xi_; }
    double dampedFrequency() const { return omegaD_; }   // rad/s
    double decayRate() const { return sigma_; }          // real part of the pole, 1/s
    std::complex<double> pole() const { return pole_; }  // exp(h s)
    std::complex<double> gain() const { return gain_; }  // (exp(h s) - 1) / (M omega_d s)
    const std::array<double, 3>& state() const { return state_; }

private:
    double mass_;
    double damping_ = 0;
    double stiffness_;
    double h_;
    std::array<double, 3> state_{};
    double omega0_ = 0;
    double xi_ = 0;
    double omegaD_ = 0;
    double sigma_ = 0;
    std::complex<double> pole_;
    std::complex<double> gain_;
};
