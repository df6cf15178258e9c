#pragma once
// The fields of one recording frame: the 30 floats that the servo tick
// writes per tick into the write buffer (a column of its matrix file) and a
// replay reads back. Named here once; scripts/plot-recording.py parses the
// list below, so keep one X(name, first float, count, "unit") per line.

#define HAPTICSIM_RECORDING_FRAME_FIELDS(X)                                                      \
    X(deviceTransform, 0, 16, "mm")     /* the device pose, 4x4 column-major */                   \
    X(force, 16, 3, "N")                /* the force sent to the device */                        \
    X(torque, 19, 3, "mNm")             /* the torque sent to the device */                       \
    X(nodesExpanded, 22, 1, "")         /* BD-Tree nodes expanded (0 without a traversal) */      \
    X(childNodesEvaluated, 23, 1, "")   /* BD-Tree child nodes evaluated */                       \
    X(pointsInContact, 24, 1, "")                                                                 \
    X(minDistance, 25, 1, "scene units") /* the smallest distance of a point to the field */      \
    X(schedulerStamp, 26, 1, "s")       /* the scheduler's time stamp of the tick */              \
    X(renderedLevel, 27, 1, "")         /* the rendered BD-Tree level plus 1 */                   \
    X(unused, 28, 2, "")

// The first float of each field: frame[kFrame::force + 1] is the force's y.
namespace kFrame {
#define HAPTICSIM_FRAME_FIRST(name, first, count, unit) inline constexpr int name = first;
HAPTICSIM_RECORDING_FRAME_FIELDS(HAPTICSIM_FRAME_FIRST)
#undef HAPTICSIM_FRAME_FIRST
}  // namespace kFrame

// The end of the last field, or -1 when a field does not start where the
// one before it ends.
#define HAPTICSIM_FRAME_FIELD(name, first, count, unit) {first, count},
constexpr int frameFieldsEnd() {
    const struct {
        int first, count;
    } fields[] = {HAPTICSIM_RECORDING_FRAME_FIELDS(HAPTICSIM_FRAME_FIELD)};
    int end = 0;
    for (const auto& f : fields) {
        if (f.first != end) return -1;
        end += f.count;
    }
    return end;
}
#undef HAPTICSIM_FRAME_FIELD

// The floats of a frame; recordings written by earlier versions hold 30.
inline constexpr int kFrameFloats = frameFieldsEnd();
static_assert(kFrameFloats == 30, "the recording frame's fields must be contiguous and fill 30 floats");
