#pragma once
// Reads little-endian binary records from a whole file held in memory and
// never past its end: every read says whether the bytes were there.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

class BoundedByteReader {
public:
    // Reads the whole file; false when it cannot be opened or is not a
    // regular file (a device could be endless).
    bool open(const std::string& path);

    template <class T>
    bool read(T& out) {
        if (remaining() < sizeof(T))
            return false;
        std::memcpy(&out, bytes_.data() + position_, sizeof(T));
        position_ += sizeof(T);
        return true;
    }

    std::size_t remaining() const { return bytes_.size() - position_; }

private:
    std::vector<char> bytes_;
    std::size_t position_ = 0;
};
