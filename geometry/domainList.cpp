/*
 * Reads a count and then that many paths from a text file, loading each domain as soon as its path
 * is read, so a bad path late in the list shows up only after the earlier domains have loaded.
 * Entry i of the result belongs to path i.
 */
#include "geometry/domainList.h"

#include <cstdio>
#include <cstdlib>

#include "io/fatalErrors.h"
#include "io/fileHandle.h"
#include "io/regularFile.h"

std::vector<std::unique_ptr<DistanceFieldDomain>> loadDomainList(const char* path) {
    std::printf("Loading domain list from %s...\n", path);
    if (refusedAsNotRegular(path)) std::exit(1);
    FILE* raw = openFileOrExit(path, "r");
    FileHandle file(raw);
    int D = 0;
    if (std::fscanf(raw, "%d\n", &D) != 1) {
        std::printf("Error reading the number of domains from %s.\n", path);
        std::exit(1);
    }
    if (D < 1) {
        std::printf("Error: num domains=%d .\n", D);
        std::exit(1);
    }
    // Grows with the paths actually read: the count is not trusted for an
    // allocation.
    std::vector<std::unique_ptr<DistanceFieldDomain>> domains;
    // The width 4095 in the scan format leaves the last byte for the terminating zero, so both
    // numbers must change together.
    char domainPath[4096];
    for (int i = 0; i < D; ++i) {
        if (std::fscanf(raw, "%4095s\n", domainPath) != 1) {
            std::printf("Error reading the path of domain %d from %s.\n", i, path);
            std::exit(1);
        }
        std::printf("=== Loading domain %d from %s...\n", i, domainPath);
        domains.push_back(DistanceFieldDomain::load(domainPath));
    }
    std::printf("===\nNum domains is: %d .\n", D);
    return domains;
}
