#pragma once
// What every program that writes goes through: output never destroys what
// the program did not make, and a failed write leaves the old file whole
// and is reported, so the program can end with a non-zero status.

#include <cstdio>
#include <string>
#include <vector>

// Checks an output file path before any work is done. Empty when the path
// may be written; otherwise the reason, naming the path. Refused: a path
// that is one of `inputs` (the same file under any name), that names a
// directory, FIFO, socket or block device, or whose folder does not exist.
// A character device (/dev/null) is accepted and written in place.
// Every output option of every program calls it.
std::string outputPathError(const std::string& path, const std::vector<std::string>& inputs);

// Whether two paths name the same existing file, or (when one does not
// exist) the same place once made absolute and normal.
bool samePath(const std::string& a, const std::string& b);

// A file written through a temporary beside it ("PATH.tmp-PID") that
// replaces the path only when every byte has been written, flushed and
// closed; a character device is written in place.
class AtomicOutputFile {
public:
    explicit AtomicOutputFile(std::string path);
    ~AtomicOutputFile();  // removes the temporary unless committed
    AtomicOutputFile(const AtomicOutputFile&) = delete;
    AtomicOutputFile& operator=(const AtomicOutputFile&) = delete;

    // The stream to write; null when the temporary could not be created.
    std::FILE* file() const { return file_; }
    // Flushes, closes and renames into place. False when anything failed
    // (the temporary is then removed and the old file left as it was).
    bool commit();

private:
    std::string path_, temporary_;
    std::FILE* file_ = nullptr;
};
