#pragma once
// The deformable distance field's domain list: a text file whose first line
// is the number of domains D >= 1, followed by D paths of domain files, one
// blank-free word each (at most 4095 characters).

#include <memory>
#include <vector>

#include "geometry/distanceFieldDomain.h"

// Prints "Loading domain list from %s...\n", then loads every domain in
// order ("=== Loading domain %d from %s...\n" before each) and ends with
// "===\nNum domains is: %d .\n". A list that cannot be opened or is not a
// regular file, a count below 1 ("Error: num domains=%d .\n"), or fewer
// paths than announced ends the process with status 1 after its message.
std::vector<std::unique_ptr<DistanceFieldDomain>> loadDomainList(const char* path);
