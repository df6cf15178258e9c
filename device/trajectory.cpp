#include "device/trajectory.h"

#include <cstdio>

#include "io/matrixFile.h"

int Trajectory::load(const char* path) {
    int rows = 0, columns = 0;
    std::vector<float> data;
    if (readMatrixFloat(path, rows, columns, data) != 0) return 1;
    if ((rows != 16 && rows != 30) || columns < 1) {
        std::printf("Error: trajectory file %s has %d rows and %d frames; expected 16 or 30 rows and at least one frame.\n",
                    path, rows, columns);
        return 1;
    }
    data_ = std::move(data);
    frameFloats_ = rows;
    numFrames_ = columns;
    return 0;
}
