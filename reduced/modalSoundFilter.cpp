#include "reduced/modalSoundFilter.h"

#include <cmath>
#include <cstdio>

ModalSoundFilter::ModalSoundFilter(double mass, double damping, double stiffness,
                                   double samplingInterval)
    : mass_(mass), stiffness_(stiffness), h_(samplingInterval) {
    if (int code = tune(damping)) throw code;
}

int ModalSoundFilter::tune(double damping) {
    const double omega0 = std::sqrt(stiffness_ / mass_);
    // A zero, overflowing or undefined frequency would leave a pole that is
    // not a number.
    if (!(omega0 > 0) || !std::isfinite(omega0)) {
        std::printf("Error: the natural frequency %G rad/s is not a positive finite number.\n", omega0);
        return 1;
    }
    const double xi = damping / (2 * mass_ * omega0);
    // The pole formula needs a damped frequency; !(xi < 1) also rejects NaN.
    if (!(xi < 1)) {
        std::printf("Error: ksi = %G >= 1 . The IIR filter only supports underdamped systems.\n", xi);
        return 1;
    }
    // Negative damping (a negative decay time or scaling) would make the
    // filter grow without bound.
    if (xi < 0) {
        std::printf("Error: ksi = %G < 0 . The IIR filter does not support negative damping.\n", xi);
        return 1;
    }
    damping_ = damping;
    omega0_ = omega0;
    xi_ = xi;
    omegaD_ = omega0 * std::sqrt(1 - xi * xi);
    sigma_ = -xi * omega0;
    const std::complex<double> s(sigma_, omegaD_);
    pole_ = std::exp(h_ * s);
    gain_ = (pole_ - 1.0) / (s * mass_ * omegaD_);
    return 0;
}
