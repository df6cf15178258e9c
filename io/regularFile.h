#pragma once
// Readers accept only regular files. A directory opens like a file but
// reads as empty, so it would load as nothing; a device file such as
// /dev/zero never ends, so a reader would run without bound.

#include <cstdio>

// True for a regular file; otherwise prints
// "Error: %s is not a regular file.\n" with the path and returns false.
bool isRegularFileOrSay(std::FILE* file, const char* path);
// Whether a path a stream reader is about to open names a regular file
// (false when it does not exist); the reader reports it in its own words.
bool isRegularFile(const char* path);
