#pragma once
// A C stream closed when its owner goes out of scope, so that every early
// return of a reader or writer closes its file.

#include <cstdio>
#include <memory>

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;
