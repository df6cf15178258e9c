// The interactive program as a user runs it, under the X server of the test
// run: the small demo scene driven by its demo trajectory, keys and clicks
// sent to its windows, frames dumped and compared, and both ways out.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/tempDir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The pixels of a binary PPM written by the frame dump.
struct Picture {
    int width = 0, height = 0;
    std::string pixels;
};

Picture readPicture(const fs::path& path) {
    std::string data = readFile(path);
    Picture p;
    int header = 0;
    if (std::sscanf(data.c_str(), "P6\n%d %d\n255%n", &p.width, &p.height, &header) != 2) return p;
    p.pixels = data.substr(header + 1);  // the single whitespace after 255
    return p;
}

// Fraction of pixels that differ by more than 8 in some channel.
double differingFraction(const Picture& a, const Picture& b) {
    int differing = 0;
    for (std::size_t i = 0; i + 2 < a.pixels.size(); i += 3)
        for (int c = 0; c < 3; c++)
            if (std::abs(static_cast<unsigned char>(a.pixels[i + c]) - static_cast<unsigned char>(b.pixels[i + c])) > 8) {
                differing++;
                break;
            }
    return static_cast<double>(differing) / (a.width * a.height);
}

// Fraction of pixels that are not the background's colour (white).
double drawnFraction(const Picture& p) {
    int drawn = 0;
    for (std::size_t i = 0; i + 2 < p.pixels.size(); i += 3)
        if (p.pixels.compare(i, 3, "\xff\xff\xff") != 0) drawn++;
    return static_cast<double>(drawn) / (p.width * p.height);
}

class Session {
public:
    explicit Session(const TempDir& dir) : dir_(dir.path()) {
        fs::remove(dir_ / "status.txt");
        fs::remove(dir_ / "pid.txt");
        std::string command = "cd '" + dir_.string() +
                              "' && (LP_NUM_THREADS=1 sh -c 'echo $$ > pid.txt; exec stdbuf -oL " HAPTICSIM_BINARY_DIR
                              "/hapticsim -d scene.config' > console.txt 2>&1 < /dev/null; echo $? > status.txt) &";
        std::system(command.c_str());
        waitForFile(dir_ / "pid.txt", 10);
        pid_ = std::atoi(readFile(dir_ / "pid.txt").c_str());
    }

    std::string console() const { return readFile(dir_ / "console.txt"); }

    // Waits until the console shows `text`; false after `seconds`.
    bool waitFor(const std::string& text, double seconds) const {
        for (auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
             std::chrono::steady_clock::now() < end; std::this_thread::sleep_for(50ms))
            if (console().find(text) != std::string::npos) return true;
        return false;
    }

    bool waitForFile(const fs::path& path, double seconds) const {
        for (auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
             std::chrono::steady_clock::now() < end; std::this_thread::sleep_for(50ms))
            if (fs::exists(path) && fs::file_size(path) > 0) return true;
        return false;
    }

    // The exit status, or -1000 when the program is still running after
    // `seconds` (it is then ended).
    int exitStatus(double seconds) const {
        if (!waitForFile(dir_ / "status.txt", seconds)) {
            std::system(("pkill -f -- '" + dir_.string() + "' >/dev/null 2>&1").c_str());
            return -1000;
        }
        return std::atoi(readFile(dir_ / "status.txt").c_str());
    }

    static void xdotool(const std::string& arguments) {
        std::system(("xdotool " + arguments + " >/dev/null 2>&1").c_str());
    }
    // This program's own windows: other programs of the test run may have
    // windows on the same display.
    std::string search(const char* name) const {
        return "search --sync --pid " + std::to_string(pid_) + " --name '" + name + "'";
    }
    void key(const char* key) const { xdotool(search("Deformable haptic simulation") + " key --window %1 " + key); }

private:
    fs::path dir_;
    int pid_ = 0;
};

struct EndToEnd : testing::Test {
    TempDir dir;

    void SetUp() override {
        if (!std::getenv("DISPLAY") || std::system("command -v xdotool >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "needs an X display and xdotool";
        fs::copy(HAPTICSIM_BINARY_DIR "/scenes/small", dir.path(), fs::copy_options::recursive);
        // The demo trajectory drives the simulated handle.
        std::string settings = readFile(dir.path() / "configFiles/simulatedDevice.txt");
        std::size_t at = settings.find("*trajectoryFile\n");
        ASSERT_NE(at, std::string::npos);
        std::size_t value = at + 16, end = settings.find('\n', value);
        settings.replace(value, end - value, "demoTrajectory.matrix");
        dir.write("configFiles/simulatedDevice.txt", settings);
    }

    // Dumps frames (the scheduler stops meanwhile) until the first is
    // written, then stops dumping; returns the first frame.
    Picture dumpFrame(Session& session, const char* copyName) {
        fs::remove(dir.path() / "frames/frame0000.ppm");
        session.key("X");
        EXPECT_TRUE(session.waitForFile(dir.path() / "frames/frame0000.ppm", 20)) << session.console();
        std::this_thread::sleep_for(300ms);
        session.key("Q");  // q, while the scheduler is stopped
        std::this_thread::sleep_for(300ms);
        session.key("X");
        fs::copy_file(dir.path() / "frames/frame0000.ppm", dir.path() / copyName);
        return readPicture(dir.path() / copyName);
    }
};

// The last line of q the console printed (key Q): whether any is non-zero.
bool lastQIsDeformed(const std::string& console) {
    std::size_t dumping = console.rfind("Graphics frame dumping turned on.");
    std::istringstream lines(console.substr(dumping));
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream values(line);
        double v;
        bool numbers = false, nonZero = false;
        while (values >> v) {
            numbers = true;
            nonZero = nonZero || v != 0.0;
        }
        if (numbers && values.eof()) return nonZero;
    }
    return false;
}

// A run that dumps a frame at rest and one while the trajectory presses,
// then ends with the exit key.
void exitKeyRun(EndToEnd& t) {
    Session session(t.dir);
    ASSERT_TRUE(session.waitFor("Calibration complete.", 120)) << session.console();
    Picture rest = t.dumpFrame(session, "rest.ppm");
    const bool restDeformed = lastQIsDeformed(session.console());
    // The trajectory presses into the object from about 1.4 s to 4 s.
    std::this_thread::sleep_for(2500ms);
    Picture pressed = t.dumpFrame(session, "pressed.ppm");
    const bool pressedDeformed = lastQIsDeformed(session.console());
    session.key("Escape");
    EXPECT_EQ(session.exitStatus(20), 0) << session.console();

    ASSERT_EQ(rest.width, 800);
    ASSERT_EQ(pressed.width, 800);
    for (const Picture* p : {&rest, &pressed}) {
        EXPECT_GT(drawnFraction(*p), 0.02);  // not blank
        EXPECT_LT(drawnFraction(*p), 0.9);   // nor all one colour
    }
    EXPECT_GT(differingFraction(rest, pressed), 0.001);
    EXPECT_FALSE(restDeformed);
    EXPECT_TRUE(pressedDeformed) << session.console();

    // The start-up messages, in their order.
    const std::string console = session.console();
    std::size_t at = 0;
    for (const char* message :
         {"Starting application.", "Loading scene configuration from scene.config.", "Graphics initialization complete.",
          "Loading distance field from tool.dist...", "Loading tree from pointShell.bdtree",
          "Setting up tree traversal datastructures...", "Initializing sound simulation...",
          "Haptic device initialization succeeded.", "Calibration complete.", "Graphics frame dumping turned on.",
          "Saving image: frames/frame0000.ppm."}) {
        std::size_t found = console.find(message, at);
        ASSERT_NE(found, std::string::npos) << message << "\n" << console;
        at = found;
    }
}

void exitButtonRun(EndToEnd& t) {
    Session session(t.dir);
    ASSERT_TRUE(session.waitFor("Calibration complete.", 120)) << session.console();
    std::this_thread::sleep_for(1s);
    // "Exit program" is the last row of the panel, all sections closed.
    Session::xdotool(session.search("^Controls$") + " mousemove --window %1 50 776");
    std::this_thread::sleep_for(300ms);
    Session::xdotool("mousedown 1");
    std::this_thread::sleep_for(300ms);
    Session::xdotool("mouseup 1");
    EXPECT_EQ(session.exitStatus(20), 0) << session.console();
}

// One test for both runs, so that two of them never share the display.
TEST_F(EndToEnd, ContactDeformsTheObjectOnScreenAndBothWaysOutEndWithZero) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // The clicks and key presses are timed for the program at full speed;
    // an instrumented build draws its panel too slowly to take them.
    GTEST_SKIP() << "the end-to-end run is timed for the optimised build";
#endif
    exitKeyRun(*this);
    exitButtonRun(*this);
}

}  // namespace
