/*
 * Loads a regular file into memory in one go and starts reading at its beginning; a refused open
 * leaves the earlier contents in place.
 */
#include "io/boundedByteReader.h"

#include "io/regularFile.h"

#include <fstream>
#include <iterator>

bool BoundedByteReader::open(const std::string& path) {
    if (!isRegularFile(path.c_str()))
        return false;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    position_ = 0;
    return true;
}
