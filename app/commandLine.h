#pragma once
// The command line: [-d] <scene configuration file>.

#include <string>

struct CommandLine {
    bool developerMode = false;
    std::string configurationPath;
    int firstToolkitArgument = 0;  // arguments from here on go to the window toolkit only
};

// Parses the arguments; on a usage error prints the usage text and returns
// false.
bool parseCommandLine(int argc, char** argv, CommandLine& out);
