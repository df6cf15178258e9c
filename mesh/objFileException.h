#pragma once
// The error the mesh reader throws. Its text is composed and printed to
// standard output when it is constructed, so a caller that does not catch it
// still leaves the reason on the console.

#include <exception>
#include <string>

class ObjFileException : public std::exception {
public:
    // Text: "Error:  " followed by the reason.
    explicit ObjFileException(const std::string& reason);
    // Text: "Error in file '<filename>', line <lineNumber>: <reason>".
    ObjFileException(const std::string& reason, const std::string& filename, unsigned int lineNumber);

    const std::string& text() const { return text_; }
    const char* what() const noexcept override { return text_.c_str(); }

private:
    std::string text_;
};
