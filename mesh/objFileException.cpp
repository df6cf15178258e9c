/*
 * Both constructors finish text_ before their bodies print it after an empty line. The flush gets
 * it out even when an uncaught exception aborts the program, which need not flush stdio.
 */
#include "mesh/objFileException.h"

#include <cstdio>

namespace {
void printText(const std::string& text) {
    std::printf("\n%s\n", text.c_str());
    std::fflush(stdout);
}
}  // namespace

ObjFileException::ObjFileException(const std::string& reason) : text_("Error:  " + reason) {
    printText(text_);
}

ObjFileException::ObjFileException(const std::string& reason, const std::string& filename,
                                   unsigned int lineNumber)
    : text_("Error in file '" + filename + "', line " + std::to_string(lineNumber) + ": " + reason) {
    printText(text_);
}
