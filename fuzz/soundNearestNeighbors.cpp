// The sound's nearest-neighbour file, for a point shell of four points and a
// sound mesh of five vertices: a file with another count (or none) ends the
// program with status 1 after its message; otherwise every entry is a vertex
// of the sound mesh or -1, and each -1 was reported.

#include <vector>

#include "scene/soundSetup.h"
#include "support/fuzzSupport.h"

namespace {
constexpr int kPoints = 4, kSoundVertices = 5;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = fuzz::writeInput(data, size);
    std::vector<int> neighbors;
    auto read = [&] { readNearestNeighbors(path.c_str(), kPoints, kSoundVertices, neighbors); };
    if (!fuzz::loadsOrRefusesCleanly(read)) return 0;
    fuzz::require(neighbors.size() == kPoints, "the table does not hold one entry per point");
    bool unread = false;
    for (int v : neighbors) {
        fuzz::require(v >= -1 && v < kSoundVertices, "an entry names no vertex of the sound mesh");
        unread = unread || v == -1;
    }
    fuzz::require(!unread || fuzz::capturedOutputBytes() > 0, "an entry was left unread without a message");
    return 0;
}
