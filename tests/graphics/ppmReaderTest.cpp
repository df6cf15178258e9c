// Binary PPM textures: the header forms read, and the files refused without
// reading past their end.

#include "graphics/ppmReader.h"
#include "support/captureStdout.h"
#include "support/tempDir.h"

#include <gtest/gtest.h>

namespace {
// A 4 x 2 image whose 24 bytes all differ, so that channels swapped, rows
// flipped or a byte skipped all show. The first is a newline: exactly one
// whitespace byte ends the header, and pixels that look like more are data.
const std::string kPixels = [] {
    std::string bytes;
    for (int i = 0; i < 24; ++i) bytes += static_cast<char>(10 + 10 * i);
    return bytes;
}();

TEST(ReadPPM, ReadsEveryHeaderForm) {
    const char* headers[] = {
        "P6\n# made by hand\n4 2\n255\n",
        "P6\n4 2 255\n",
        "P6\n4\n2\n255\n",
        "P6\n# one\n4\n# two\n2 255\n",
        "P6 4 2 255\n",
    };
    TempDir dir;
    for (const char* header : headers) {
        int width = 0, height = 0;
        const auto pixels = readPPM(dir.write("image.ppm", header + kPixels), width, height);
        EXPECT_EQ(width, 4) << header;
        EXPECT_EQ(height, 2) << header;
        EXPECT_EQ(pixels, std::vector<unsigned char>(kPixels.begin(), kPixels.end())) << header;
    }
}

TEST(ReadPPM, RefusesBadFilesWithAMessage) {
    struct Case {
        std::string contents;
        const char* message;
    };
    const Case cases[] = {
        {"P3\n4 2\n255\n" + kPixels, "Not a raw PPM file"},
        {"", "Not a raw PPM file"},
        {"P6\n4 2\n", "PPM header ends before width, height and maximum value"},
        {"P6\n# only a comment\n", "PPM header ends before width, height and maximum value"},
        {"P6\n4 2\n255\n" + kPixels.substr(1), "PPM file holds fewer pixels than its header announces"},
        {"P6\n1000 1000\n255\n" + kPixels, "PPM file holds fewer pixels than its header announces"},
        {"P6\n2000000000 2000000000\n255\n", "PPM image too large"},
        {"P6\n0 2\n255\n", "Bad PPM header"},
        {"P6\n-4 2\n255\n" + kPixels, "Bad PPM header"},
        {"P6\nfour two\n255\n", "Bad PPM header"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        const std::string path = dir.write("bad.ppm", c.contents);
        int width = -1, height = -1;
        testing::internal::CaptureStderr();
        EXPECT_TRUE(readPPM(path, width, height).empty()) << c.contents;
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err, path + ": " + c.message + "\n") << c.contents;
        EXPECT_EQ(width, -1);
    }
}

TEST(ReadPPM, ReportsAFileThatCannotBeOpened) {
    TempDir dir;
    int width = 0, height = 0;
    testing::internal::CaptureStderr();
    EXPECT_TRUE(readPPM(dir.file("absent.ppm"), width, height).empty());
    EXPECT_NE(testing::internal::GetCapturedStderr().find("absent.ppm: No such file"), std::string::npos);
    // A directory, or a device whose header line would never end.
    for (const std::string& path : {dir.path().string(), std::string("/dev/zero")}) {
        std::string out = captureStdout([&] { EXPECT_TRUE(readPPM(path, width, height).empty()); });
        EXPECT_EQ(out, "Error: " + path + " is not a regular file.\n");
    }
}
}  // namespace
