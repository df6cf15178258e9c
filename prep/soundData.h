#pragma once
// The sound data of a scene: the surface modes as the sound modes (doubles),
// their frequencies, modal amplitudes and decay times, and for every
// point-shell point its nearest surface vertex.

#include <Eigen/Core>
#include <string>

#include "prep/pointShell.h"

std::string writeSoundFiles(const std::string& dir, const Eigen::MatrixXd& surfaceModes,
                            const Eigen::VectorXd& frequencies, const PointShell& shell, const TetSurface& surface);
