#pragma once
// Readers accept only regular files, and check before they open one:
// opening a FIFO blocks until a writer comes, a device such as /dev/zero
// never ends, and a directory opens like a file but reads as empty.

// True, after printing "Error: %s is not a regular file.\n" with the path,
// when the path names a directory, FIFO, device or socket. A path that does
// not exist is not refused here: the reader's open fails and says so in the
// reader's own words.
bool refusedAsNotRegular(const char* path);
// Whether a path a stream reader is about to open names a regular file
// (false when it does not exist); the reader reports it in its own words.
bool isRegularFile(const char* path);
