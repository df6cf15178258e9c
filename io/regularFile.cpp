/*
 * Both functions rely on stat, which opens nothing and follows symbolic links, so a link to a
 * regular file passes.
 */
#include "io/regularFile.h"

#include <cstdio>

#include <sys/stat.h>

bool refusedAsNotRegular(const char* path) {
    struct stat s;
    if (stat(path, &s) != 0 || S_ISREG(s.st_mode)) return false;
    std::printf("Error: %s is not a regular file.\n", path);
    std::fflush(stdout);
    return true;
}

bool isRegularFile(const char* path) {
    struct stat s;
    return stat(path, &s) == 0 && S_ISREG(s.st_mode);
}
