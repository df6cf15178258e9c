#pragma once
// The lines a progress bar writes into a log ("Label  40%  elapsed 0:01
// remaining 0:02") carry times that vary from run to run.

#include <regex>
#include <string>

inline std::string withoutProgressLines(const std::string& text) {
    static const std::regex line(R"([^\n]* {1,2}\d{1,3}%  elapsed \d+:\d\d  remaining (\d+:\d\d|\?)\n)");
    return std::regex_replace(text, line, "");
}
