#include "support/fuzzSupport.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sanitizer/lsan_interface.h>
#include <unistd.h>

extern "C" [[noreturn]] void __real_exit(int status);

namespace {

std::jmp_buf* exitTarget = nullptr;
int exitStatus = 0;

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

}  // namespace

// Linked with --wrap=exit: every exit() of the libraries lands here.
extern "C" [[noreturn]] void __wrap_exit(int status) {
    if (exitTarget != nullptr) {
        exitStatus = status;
        std::longjmp(*exitTarget, 1);
    }
    __real_exit(status);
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

void finding(const char* what) {
    std::fprintf(stderr, "fuzz finding: %s\n", what);
    std::abort();
}

bool runTrappingExit(void (*body)(void*), void* context, int& status) {
    // What the skipped frames owned is not a leak of the reader's.
    __lsan_disable();
    std::jmp_buf target;
    if (setjmp(target) != 0) {
        exitTarget = nullptr;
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

}  // namespace fuzz
