#include "support/fuzzSupport.h"

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <dirent.h>
#include <fcntl.h>
#include <sanitizer/common_interface_defs.h>
#include <sanitizer/lsan_interface.h>
#include <unistd.h>

extern "C" [[noreturn]] void __real_exit(int status);
extern "C" std::FILE* __real_fopen(const char* path, const char* mode);
extern "C" int __real_fclose(std::FILE* file);

namespace {

std::jmp_buf* exitTarget = nullptr;
int exitStatus = 0;
// The streams opened inside a trapped body and not closed yet: an exit()
// skips the frames that would close them, and each keeps its buffer.
std::set<std::FILE*> openStreams;

const std::string& scratchFolder() {
    static const std::string folder = [] {
        std::string path = (std::filesystem::temp_directory_path() / ("hapticsim-fuzz-" + std::to_string(getpid())))
                               .string();
        std::filesystem::create_directories(path);
        return path;
    }();
    return folder;
}

// Standard output is redirected once, at the first capture.
void redirectStandardOutput() {
    static const bool done = [] {
        std::fflush(stdout);
        return std::freopen(fuzz::scratchPath("stdout").c_str(), "w+", stdout) != nullptr;
    }();
    if (!done) fuzz::finding("cannot redirect standard output");
}

// The descriptors this process has open, the listing's own left out.
std::set<int> openDescriptors() {
    std::set<int> fds;
    DIR* dir = opendir("/proc/self/fd");
    if (dir == nullptr) fuzz::finding("cannot list the open descriptors");
    while (const dirent* entry = readdir(dir))
        if (entry->d_name[0] != '.') fds.insert(std::atoi(entry->d_name));
    fds.erase(dirfd(dir));
    closedir(dir);
    return fds;
}

// The terminal's standard error, kept open while a reader's is captured;
// sanitizer reports and findings are written there.
int terminalError() {
    static const int fd = [] {
        const int copy = dup(2);
        __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<std::intptr_t>(copy)));
        return copy;
    }();
    return fd;
}

}  // namespace

// Linked with --wrap=exit: every exit() of the libraries lands here.
extern "C" [[noreturn]] void __wrap_exit(int status) {
    if (exitTarget != nullptr) {
        exitStatus = status;
        std::longjmp(*exitTarget, 1);
    }
    __real_exit(status);
}

// Linked with --wrap=fopen and --wrap=fclose: the streams a trapped body
// opens are known, so an exit() out of it can close them.
extern "C" std::FILE* __wrap_fopen(const char* path, const char* mode) {
    std::FILE* file = __real_fopen(path, mode);
    if (file != nullptr && exitTarget != nullptr) openStreams.insert(file);
    return file;
}

extern "C" int __wrap_fclose(std::FILE* file) {
    openStreams.erase(file);
    return __real_fclose(file);
}

namespace fuzz {

std::string scratchPath(const char* name) { return scratchFolder() + "/" + name; }

std::string writeInput(const std::uint8_t* data, std::size_t size, const char* name) {
    const std::string path = scratchPath(name);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr || std::fwrite(data, 1, size, f) != size || std::fclose(f) != 0)
        finding("cannot write the input file");
    return path;
}

void startOutputCapture() {
    redirectStandardOutput();
    std::fflush(stdout);
    if (ftruncate(fileno(stdout), 0) != 0) finding("cannot empty the captured output");
    std::rewind(stdout);
}

long capturedOutputBytes() {
    std::fflush(stdout);
    return std::ftell(stdout);
}

void startErrorCapture() {
    const int terminal = terminalError();
    std::fflush(stderr);
    const int fd = open(scratchPath("stderr").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    if (terminal < 0 || fd < 0 || dup2(fd, 2) < 0) finding("cannot capture standard error");
    close(fd);
}

long endErrorCapture() {
    std::fflush(stderr);
    const long bytes = lseek(2, 0, SEEK_END);
    if (dup2(terminalError(), 2) < 0) finding("cannot restore standard error");
    return bytes;
}

void finding(const char* what) {
    dprintf(terminalError(), "fuzz finding: %s\n", what);
    std::abort();
}

bool runTrappingExit(void (*body)(void*), void* context, int& status) {
    // What the skipped frames owned is not a leak of the reader's.
    __lsan_disable();
    // Nor are the files they held open, which a real exit closes: they are
    // closed here, or a long run of refusals runs out of descriptors.
    const std::set<int> openBefore = openDescriptors();
    std::jmp_buf target;
    openStreams.clear();
    if (setjmp(target) != 0) {
        exitTarget = nullptr;
        for (std::FILE* file : openStreams) __real_fclose(file);
        openStreams.clear();
        for (int fd : openDescriptors())
            if (openBefore.count(fd) == 0) close(fd);
        __lsan_enable();
        status = exitStatus;
        return false;
    }
    exitTarget = &target;
    body(context);
    exitTarget = nullptr;
    __lsan_enable();
    return true;
}

bool loadsOrRefusesCleanly(void (*body)(void*), void* context, ReasonStream stream) {
    int status = 0;
    startOutputCapture();
    if (stream == ReasonStream::Error) startErrorCapture();
    const bool loaded = runTrappingExit(body, context, status);
    const long reasonBytes = stream == ReasonStream::Error ? endErrorCapture() : capturedOutputBytes();
    if (loaded) return true;
    require(status == 1, "a refused input ended the program with a status other than 1");
    require(reasonBytes > 0, "a refused input printed no reason");
    return false;
}

}  // namespace fuzz
