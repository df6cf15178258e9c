#pragma once
// OpenGL errors that end the process: reported with where they were found.

// When glGetError reports an error, prints "OpenGL ERROR: <text>: <where>\n"
// and exits with status 1.
void exitOnGLError(const char* where);
