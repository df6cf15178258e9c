#include "io/regularFile.h"

#include <sys/stat.h>

namespace {

bool sayUnlessRegular(bool regular, const char* path) {
    if (!regular) {
        std::printf("Error: %s is not a regular file.\n", path);
        std::fflush(stdout);
    }
    return regular;
}

}  // namespace

bool isRegularFileOrSay(std::FILE* file, const char* path) {
    struct stat s;
    return sayUnlessRegular(fstat(fileno(file), &s) == 0 && S_ISREG(s.st_mode), path);
}

bool isRegularFile(const char* path) {
    struct stat s;
    return stat(path, &s) == 0 && S_ISREG(s.st_mode);
}
