#pragma once
// Readers accept only regular files. A directory opens like a file but
// reads as empty, so it would load as nothing; a device file such as
// /dev/zero never ends, so a reader would run without bound.

#include <cstdio>

// True for a regular file; otherwise prints
// "Error: %s is not a regular file.\n" with the path and returns false.
bool isRegularFileOrSay(std::FILE* file, const char* path);
// The same for a path a stream reader is about to open; a path that does
// not exist passes, so the reader reports it as it always has.
bool isRegularFileOrSay(const char* path);
