#pragma once
// What the OBJ and MTL readers of the renderer share: a text file held as
// lines, each split into its first token and the rest, and the checked
// number reading that refuses short and non-finite entries.

#include <string>
#include <string_view>
#include <vector>

struct ObjLine {
    std::string_view token;  // the first whitespace-separated word
    std::string_view rest;   // everything after it, line end removed
    int number;              // 1-based line number
};

// The non-blank lines of a text file; false when it cannot be opened or is
// not a regular file.
bool readObjLines(const std::string& path, std::vector<std::string>& storage, std::vector<ObjLine>& lines);

// The first word of `rest` (empty when there is none).
std::string firstWord(std::string_view rest);

// Reads exactly `count` finite floats from the start of `rest`; false when
// fewer are there or one is not finite.
bool readFiniteFloats(std::string_view rest, int count, float* out);
