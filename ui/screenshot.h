#pragma once
// Screenshots of the graphics window as binary PPM files (P6).

// Writes a P6 file from `width` x `height` RGB pixels given bottom row first
// (the order the frame buffer is read in); the file starts with the top
// row. Prints "File saved successfully" or "Error insSaving"; returns
// whether every byte was written.
bool writePPM(const char* path, int width, int height, const unsigned char* bottomUpRows);

// Reads the current window's back buffer, just drawn, and writes it with
// writePPM.
bool saveScreenshot(const char* path, int width, int height);
