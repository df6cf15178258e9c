/*
 * Formats the servo-tick time and motor temperatures into one title, cut at 255 characters.
 */
#include "ui/windowTitle.h"

#include <cstdio>

std::string windowTitle(int us, const int t[6], int deviceOutputDOF) {
    char title[256];
    // Only this branch leaves t[3] to t[5] unread; any other count needs six entries.
    if (deviceOutputDOF == 3)
        std::snprintf(title, sizeof title, "%s | %4d microsecs | Temperatures: %02d %02d %02d", kWindowTitle, us, t[0],
                      t[1], t[2]);
    else
        std::snprintf(title, sizeof title, "%s | %4d microsecs | Temperatures: %02d %02d %02d | %02d %02d %02d",
                      kWindowTitle, us, t[0], t[1], t[2], t[3], t[4], t[5]);
    return title;
}
