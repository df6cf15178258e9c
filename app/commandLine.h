#pragma once
// The command line: [-d] <scene configuration file>.

#include <string>

struct CommandLine {
    bool developerMode = false;
    std::string configurationPath;
    int firstToolkitArgument = 0;  // arguments from here on go to the window toolkit only
};

// Parses the arguments. Returns -1 when the program is to start; otherwise
// the usage text was printed and the result is the exit status (1 for a
// usage error, 0 when help was asked for).
int parseCommandLine(int argc, char** argv, CommandLine& out);
