/*
 * Checks output paths before work begins, and writes files so that the target changes only at a
 * successful commit. AtomicOutputFile fills a temporary, which commit renames over the target and
 * the destructor removes if that did not happen. An empty temporary_ means there is nothing to
 * rename or remove: a device written in place, a failed open, or a finished commit.
 */
#include "io/outputFile.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

bool isCharacterDevice(const std::string& path) {
    struct stat s;
    return stat(path.c_str(), &s) == 0 && S_ISCHR(s.st_mode);
}

std::string normalAbsolute(const std::string& path) {
    std::error_code ec;
    const fs::path p = fs::weakly_canonical(fs::absolute(path, ec), ec);
    return p.lexically_normal().string();
}

}  // namespace

bool samePath(const std::string& a, const std::string& b) {
    struct stat sa, sb;
    // Device and inode together identify a file, so links to it count as the same. Spelling is
    // compared only when stat fails for either path.
    if (stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0)
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    return normalAbsolute(a) == normalAbsolute(b);
}

std::string outputPathError(const std::string& path, const std::vector<std::string>& inputs) {
    if (path.empty()) return "the output path is empty";
    for (const std::string& input : inputs)
        if (!input.empty() && samePath(path, input)) return "the output " + path + " is the input " + input;
    struct stat s;
    if (stat(path.c_str(), &s) == 0) {
        if (S_ISDIR(s.st_mode)) return "the output " + path + " is a directory";
        if (S_ISCHR(s.st_mode)) return {};
        if (!S_ISREG(s.st_mode)) return "the output " + path + " is not a regular file";
        return {};
    }
    const fs::path folder = fs::path(path).parent_path();
    std::error_code ec;
    // A bare name such as "out.bin" has an empty parent, meaning the current folder.
    if (!folder.empty() && !fs::is_directory(folder, ec))
        return "the folder of the output " + path + " does not exist";
    return {};
}

AtomicOutputFile::AtomicOutputFile(std::string path) : path_(std::move(path)) {
    if (isCharacterDevice(path_)) {
        file_ = std::fopen(path_.c_str(), "wb");
        return;
    }
    // Beside the target, hence normally on the same file system, which rename requires.
    temporary_ = path_ + ".tmp-" + std::to_string(getpid());
    // Exclusive: never write through something already there.
    const int fd = open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0) {
        temporary_.clear();
        return;
    }
    file_ = fdopen(fd, "wb");
    if (file_ == nullptr) {
        close(fd);
        unlink(temporary_.c_str());
        temporary_.clear();
    }
}

AtomicOutputFile::~AtomicOutputFile() {
    if (file_ != nullptr) std::fclose(file_);
    if (!temporary_.empty()) unlink(temporary_.c_str());
}

bool AtomicOutputFile::commit() {
    if (file_ == nullptr) return false;
    // fsync comes before the rename, so that the new name does not reach the disk ahead of the
    // data.
    const bool written = std::fflush(file_) == 0 && !std::ferror(file_) &&
                         (temporary_.empty() || fsync(fileno(file_)) == 0);
    const bool closed = std::fclose(file_) == 0;
    // Keeps the destructor from closing the stream again.
    file_ = nullptr;
    if (!written || !closed) return false;
    if (temporary_.empty()) return true;
    if (std::rename(temporary_.c_str(), path_.c_str()) != 0) return false;
    temporary_.clear();
    return true;
}
