#pragma once
// What hapticsim-replay tells of the deformation: the largest displacement
// of any vertex of the deformable mesh during the run, and the reduced
// coordinates of every tick as a matrix file.

#include <string>
#include <vector>

// modes: the mesh's modal matrix (3n rows, r columns, column-major); q:
// stride floats per tick, ticks of them, the mesh's r from the first. The
// largest |U q| over vertices and ticks.
double largestSurfaceDisplacement(const std::vector<float>& modes, int rows, int r, const float* q, int stride,
                                  long ticks);

// Writes q (r rows, one column per tick) to path through a temporary file
// beside it, renamed into place only when complete; refuses a path that is
// one of the run's inputs. 0, or 1 after a message.
int writeReducedCoordinates(const std::string& path, const std::vector<std::string>& inputs, int r,
                            const std::vector<float>& q, long ticks);
