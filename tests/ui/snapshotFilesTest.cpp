// The graphics buffer, the window title, PPM files and the frame folder.

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/captureStdout.h"
#include "support/tempDir.h"
#include "ui/frameDump.h"
#include "ui/graphicsBuffer.h"
#include "ui/screenshot.h"
#include "ui/windowTitle.h"

namespace {

// Checks the simulation's saved and replayed output by exact values: snapshots in the graphics
// buffer, the title text, the bytes of picture files and the paths of dumped frames. Console
// messages are part of what is checked, so calls that print run inside captureStdout. The file
// tests work in a temporary folder of their own and read pictures back with readAll(), in binary
// mode so that line-end characters arrive as they were written.
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(Snapshot, StartsAtRestWithIdentityRotations) {
    SimulationSnapshot s(4, 2);
    EXPECT_EQ(s.q.size(), 4u);
    EXPECT_EQ(s.qFloat.size(), 4u);  // padded to whole rows of 4
    EXPECT_EQ(s.distanceFieldQ.size(), 2u);
    for (int i = 0; i < 9; i++) {
        // The diagonal of a 3 x 3 matrix lies at indices 0, 4 and 8, the multiples of 4.
        EXPECT_EQ(s.deviceRotation[i], i % 4 == 0 ? 1.0f : 0.0f);
        EXPECT_EQ(s.objectRotation[i], i % 4 == 0 ? 1.0f : 0.0f);
    }
}

TEST(GraphicsBufferTest, RecordsUpToTheCapacityAndReplaysWhatWasRecorded) {
    GraphicsBuffer buffer(1, 0);
    SimulationSnapshot live(1, 0);
    captureStdout([&] {
        // Replay without a recording never changes the snapshot.
        buffer.toggleRead();
        // A value that no recording could have put there, so any change by the replay would show.
        live.nodesExpanded = -7;
        buffer.step(live);
        EXPECT_EQ(live.nodesExpanded, -7);
        buffer.toggleRead();

        buffer.toggleWrite();
        // Ten steps more than fit: the index stops at the capacity and the surplus frames are
        // dropped, which leaves 0 to kCapacity - 1 recorded.
        for (int i = 0; i < GraphicsBuffer::kCapacity + 10; i++) {
            live.nodesExpanded = i;
            live.q[0] = i;
            buffer.step(live);
        }
        EXPECT_EQ(buffer.writeIndex(), GraphicsBuffer::kCapacity);
        buffer.toggleWrite();

        buffer.toggleRead();
        for (int i = 0; i < GraphicsBuffer::kCapacity + 5; i++) {
            // Reset before every step, so that a replayed frame, which is never negative, can be
            // told from a step that changed nothing.
            live.nodesExpanded = -1;
            buffer.step(live);
            int expected = std::min(i, GraphicsBuffer::kCapacity - 1);
            if (i >= GraphicsBuffer::kCapacity) expected = -1;  // replay over: the live value stays
            ASSERT_EQ(live.nodesExpanded, expected) << i;
        }
    });
}

TEST(GraphicsBufferTest, PrintsEveryThirtiethIndex) {
    GraphicsBuffer buffer(0, 0);
    SimulationSnapshot live(0, 0);
    std::string out = captureStdout([&] {
        buffer.toggleWrite();
        // The 61 steps use the indices 0 to 60, just enough for 60 to be printed.
        for (int i = 0; i < 61; i++) buffer.step(live);
        buffer.toggleWrite();
    });
    EXPECT_EQ(out, "0 30 60 \n");
}

TEST(WindowTitle, ThreeOrSixTemperatures) {
    const int t[6] = {1, 22, 3, 44, 5, 66};
    // The time is padded with blanks to four places and the temperatures with zeros to two. With
    // three outputs the other three values are left out.
    EXPECT_EQ(windowTitle(87, t, 3), "Deformable haptic simulation |   87 microsecs | Temperatures: 01 22 03");
    EXPECT_EQ(windowTitle(1234, t, 6),
              "Deformable haptic simulation | 1234 microsecs | Temperatures: 01 22 03 | 44 05 66");
}

TEST(PPMFile, TopRowFirstAfterTheHeaderWithItsCarriageReturn) {
    TempDir dir;
    // 2 x 2, bottom row first: bottom (1,2,3)(4,5,6), top (7,8,9)(10,11,12).
    const unsigned char pixels[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    std::string a = dir.file("a.ppm"), b = dir.file("b.ppm");
    std::string out = captureStdout([&] {
        EXPECT_TRUE(writePPM(a.c_str(), 2, 2, pixels));
        EXPECT_TRUE(writePPM(b.c_str(), 2, 2, pixels));
    });
    EXPECT_EQ(out, "File saved successfully\nFile saved successfully\n");
    // The rows are swapped against the input, and a carriage return ends the header. None of the
    // bytes is zero, so the literal is not cut short when it becomes a string.
    const std::string expected = std::string("P6\n2 2\n255\r") + "\x07\x08\x09\x0a\x0b\x0c\x01\x02\x03\x04\x05\x06";
    EXPECT_EQ(readAll(a), expected);
    EXPECT_EQ(readAll(b), expected);
}

TEST(PPMFile, UnwritablePathSaysSoAndWritesNothing) {
    TempDir dir;
    const unsigned char pixel[3] = {};
    // The folder "missing" does not exist, and writePPM does not create it.
    std::string path = dir.file("missing/a.ppm");
    std::string out = captureStdout([&] { EXPECT_FALSE(writePPM(path.c_str(), 1, 1, pixel)); });
    EXPECT_EQ(out, "Error insSaving\n");
    EXPECT_FALSE(std::filesystem::exists(path));
}

// A screenshot that fails half-way (a file-size limit standing in for a full
// disk) leaves the older picture of that name whole and no temporary.
TEST(PPMFileDeathTest, AFailedWriteLeavesTheOldPictureWhole) {
    TempDir dir;
    const std::string path = dir.file("shot.ppm");
    const unsigned char pixel[3] = {1, 2, 3};
    captureStdout([&] { ASSERT_TRUE(writePPM(path.c_str(), 1, 1, pixel)); });
    const std::string old = readAll(path);
    const auto writeBeyondTheLimit = [&] {
        // By default the signal for passing the file-size limit kills the process. Ignored, it
        // lets the write fail with an error that writePPM can handle.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        // 120000 bytes of pixels, far above the limit of 4096, so the write fails after it has
        // begun.
        const std::vector<unsigned char> big(3 * 200 * 200, 9);
        // Exit code 3 means the write was reported as failed, as it should be, and 4 that it
        // claimed success. The lowered limit ends with this child process.
        std::_Exit(writePPM(path.c_str(), 200, 200, big.data()) ? 4 : 3);
    };
    EXPECT_EXIT(writeBeyondTheLimit(), testing::ExitedWithCode(3), "");
    // Compared inside EXPECT_TRUE so that a failure does not print the raw picture bytes.
    EXPECT_TRUE(readAll(path) == old) << "the old picture was not kept whole";
    // One entry in the folder means the picture alone, with no half-written file beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 1);
}

TEST(FrameDumpFolder, CreatedWhenMissingRefusedWhenAFileIsInTheWay) {
    TempDir dir;
    FrameDump dump;
    // Two levels deep, so the parent folder has to be created as well.
    std::string folder = dir.file("frames/deep");
    EXPECT_TRUE(dump.start(folder.c_str()));
    EXPECT_TRUE(dump.on());
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_EQ(dump.framePath(7), folder + "/frame0007.ppm");

    FrameDump blocked;
    // A plain file where the folder should be: dumping must refuse it, stay off and say so.
    std::string file = dir.write("plain", "x");
    std::string out = captureStdout([&] { EXPECT_FALSE(blocked.start(file.c_str())); });
    EXPECT_FALSE(blocked.on());
    EXPECT_NE(out.find("Frame dumping stays off."), std::string::npos) << out;
}

}  // namespace
