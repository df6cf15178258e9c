// The recording's read buffer: a file it accepts holds at least one frame of
// 30 finite floats and the buffer holds exactly playbackLength of them; a
// file it refuses (2) leaves the read buffer off and empty.

#include <cmath>

#include "servo/recording.h"
#include "support/fuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = fuzz::writeInput(data, size);
    RecordingBuffers buffers;
    fuzz::startOutputCapture();
    const int result = buffers.loadReadBuffer(path.c_str());
    if (result == 2) {
        fuzz::require(!buffers.readBufferEnabled.load() && buffers.readBuffer.empty(),
                      "a refused read buffer stayed on or kept frames");
        return 0;
    }
    fuzz::require(result == 0, "the read buffer gave a result other than 0 or 2");
    fuzz::require(buffers.readBufferEnabled.load(), "a loaded read buffer is off");
    fuzz::require(buffers.playbackLength >= 1, "a read buffer without a frame was accepted");
    fuzz::require(buffers.readBuffer.size() == static_cast<std::size_t>(kFrameFloats) * buffers.playbackLength,
                  "the read buffer does not hold playbackLength frames");
    for (float v : buffers.readBuffer) fuzz::require(std::isfinite(v), "a non-finite frame value was accepted");
    return 0;
}
