// The interactive program as a user runs it, each run on an X server of its
// own: the small demo scene pressed by the simulated handle, keys and clicks
// sent to its windows, frames dumped and compared, and every way out. The
// test waits for states the program shows (a message, a frame written, a
// printed q), never for a fixed time.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "io/matrixFile.h"
#include "support/privateDisplay.h"
#include "support/runProgram.h"
#include "support/tempDir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Every wait is for a state; the deadlines only bound a program that hangs.
constexpr double kStartSeconds = 180;
constexpr double kStateSeconds = 60;

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

bool waitUntil(const std::function<bool()>& state, double seconds) {
    for (auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);;) {
        if (state()) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(50ms);
    }
}

std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) n++;
    return n;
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

// The overlay's text is drawn unlit in pure blue or red; the objects, lit and
// shaded, never are.
bool overlayText(const Picture& p, std::size_t i) {
    const auto c = [&](int k) { return static_cast<unsigned char>(p.pixels[i + k]); };
    return (c(0) == 0 && c(1) == 0 && c(2) == 255) || (c(0) == 255 && c(1) == 0 && c(2) == 0);
}

// Fraction of pixels that differ by more than 8 in some channel; with
// `withoutText`, pixels of the overlay's text in either picture are left
// out, so two runs' different figures (force, rates, contacts) do not count
// as a different scene.
double differingFraction(const Picture& a, const Picture& b, bool withoutText = false) {
    if (a.pixels.size() != b.pixels.size() || a.pixels.empty()) return 1.0;
    int differing = 0;
    for (std::size_t i = 0; i + 2 < a.pixels.size(); i += 3) {
        if (withoutText && (overlayText(a, i) || overlayText(b, i))) continue;
        for (int c = 0; c < 3; c++)
            if (std::abs(static_cast<unsigned char>(a.pixels[i + c]) - static_cast<unsigned char>(b.pixels[i + c])) > 8) {
                differing++;
                break;
            }
    }
    return static_cast<double>(differing) / (a.width * a.height);
}

// Fraction of pixels that are not the background's colour (white).
double drawnFraction(const Picture& p) {
    int drawn = 0;
    for (std::size_t i = 0; i + 2 < p.pixels.size(); i += 3)
        if (p.pixels.compare(i, 3, "\xff\xff\xff") != 0) drawn++;
    return p.pixels.empty() ? 0.0 : static_cast<double>(drawn) / (p.width * p.height);
}

class Hapticsim {
public:
    Hapticsim(const fs::path& scene, const PrivateDisplay& display)
        : display_(display.name()),
          program_(scene, "env DISPLAY=" + display_ + " LP_NUM_THREADS=1 stdbuf -oL '" HAPTICSIM_BINARY_DIR
                          "/hapticsim' -d scene.config") {}

    BackgroundProgram& program() { return program_; }
    std::string console() const { return program_.output(); }

    // xdotool on this run's display; false if it failed.
    bool xdotool(const std::string& arguments) const {
        return runProgram("timeout " + std::to_string(int(kStateSeconds)) + " env DISPLAY=" + display_ + " xdotool " +
                              arguments,
                          false)
                   .status == 0;
    }
    // This program's window whose title holds `name`, once it has one; ""
    // after the deadline. A search is repeated: one may fail when a window
    // goes away while it looks at it.
    std::string window(const char* name) const {
        std::string id;
        waitUntil(
            [&] {
                const ProgramRun found = runProgram("env DISPLAY=" + display_ + " xdotool search --pid " +
                                                        std::to_string(program_.pid()) + " --name '" + name + "'",
                                                    false);
                std::istringstream lines(found.status == 0 ? found.output : "");
                while (std::getline(lines, id) && id.find_first_not_of("0123456789") != std::string::npos) id.clear();
                return !id.empty();
            },
            kStateSeconds);
        return id;
    }
    bool key(const char* key) {
        if (mainWindow_.empty()) mainWindow_ = window("Deformable haptic simulation");
        return !mainWindow_.empty() && xdotool("key --window " + mainWindow_ + " " + key);
    }

    // The main loop runs: the window title shows the servo statistics,
    // which the idle callback writes every quarter second.
    bool mainLoopRuns() const { return !window("microsecs").empty(); }

    // Has the key Q print q (a line of numbers, one per mode) and returns
    // it once printed; `lineEnd`: where the console goes on after it.
    std::vector<double> printedQ(std::size_t* lineEnd = nullptr) {
        static const std::regex numbers(R"((-?[0-9][-+0-9.eE]* )+)");
        const std::size_t from = console().size();
        if (!key("Q")) return {};
        std::vector<double> q;
        waitUntil(
            [&] {
                const std::string text = console();
                for (std::size_t start = from, end; (end = text.find('\n', start)) != std::string::npos;
                     start = end + 1)
                    if (std::regex_match(text.begin() + start, text.begin() + end, numbers)) {
                        std::istringstream values(text.substr(start, end - start));
                        for (double v; values >> v;) q.push_back(v);
                        if (lineEnd) *lineEnd = end + 1;
                        return true;
                    }
                return false;
            },
            kStateSeconds);
        return q;
    }

private:
    std::string display_;
    BackgroundProgram program_;
    std::string mainWindow_;
};

double norm(const std::vector<double>& q) {
    double s = 0;
    for (double v : q) s += v * v;
    return std::sqrt(s);
}

struct Scene {
    TempDir dir;

    Scene() { fs::copy(HAPTICSIM_BINARY_DIR "/scenes/small", dir.path(), fs::copy_options::recursive); }

    // Sets one key of the simulated device's settings.
    void setDevice(const std::string& key, const std::string& value) {
        std::string settings = readFile(dir.path() / "configFiles/simulatedDevice.txt");
        const std::size_t at = settings.find("*" + key + "\n");
        if (at == std::string::npos) {
            settings += "*" + key + "\n" + value + "\n";
        } else {
            const std::size_t start = at + key.size() + 2, end = settings.find('\n', start);
            settings.replace(start, end - start, value);
        }
        dir.write("configFiles/simulatedDevice.txt", settings);
    }

    // The demo trajectory's first `frames` frames, the last of which the
    // handle then holds for as long as the test needs.
    bool writeHeldTrajectory(const char* name, int frames) {
        int rows = 0, n = 0;
        std::vector<float> demo;
        if (readMatrixFloat(dir.file("demoTrajectory.matrix").c_str(), rows, n, demo) != 0 || frames > n) return false;
        return writeMatrixFloat(dir.file(name).c_str(), rows, frames, demo.data()) == 0;
    }

    // The demo trajectory's frame with the most points in contact, found by
    // hapticsim-replay; -1 if there is none.
    int deepestDemoFrame() {
        const ProgramRun replay = runProgramIn(dir.path(), "'" HAPTICSIM_BINARY_DIR
                                                           "/hapticsim-replay' scene.config --out demo.recording");
        int rows = 0, frames = 0;
        std::vector<float> recording;
        if (replay.status != 0 || readMatrixFloat(dir.file("demo.recording").c_str(), rows, frames, recording) != 0)
            return -1;
        constexpr int kPointsInContact = 24;  // of the 30 floats of a recording frame
        auto contacts = [&](int k) { return recording[std::size_t(k) * rows + kPointsInContact]; };
        int deepest = 0;
        for (int k = 1; k < frames; k++)
            if (contacts(k) > contacts(deepest)) deepest = k;
        return contacts(deepest) > 0 ? deepest : -1;
    }
};

// Needs Xvfb and xdotool; every run has its own server. Not under the
// sanitizers: the instrumented program with its software GL driver would
// take most of CI's time for what the plain build already shows.
bool canRun() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return false;
#else
    return std::system("command -v Xvfb >/dev/null 2>&1 && command -v xdotool >/dev/null 2>&1") == 0;
#endif
}

// Pictures dumped while the simulation stands still (dumping stops the
// scheduler), so the tool does not move between two of them.
class FrozenPictures {
public:
    FrozenPictures(Hapticsim& run, const fs::path& folder) : run_(run), folder_(folder) {
        const std::size_t dumps = occurrences(run_.console(), "Graphics frame dumping turned on.");
        run_.key("X");
        frozen_ = waitUntil(
            [&] { return occurrences(run_.console(), "Graphics frame dumping turned on.") > dumps; }, kStateSeconds);
    }
    ~FrozenPictures() {
        const std::size_t resumed = occurrences(run_.console(), "Graphics frame dumping turned off.");
        run_.key("X");
        waitUntil([&] { return occurrences(run_.console(), "Graphics frame dumping turned off.") > resumed; },
                  kStateSeconds);
    }
    bool frozen() const { return frozen_; }

    // After `keys`, q as printed and a frame drawn after them: the frame
    // saved second after the printed q, complete once the third is begun.
    std::vector<double> picture(const std::string& keys, const char* copyName, Picture& picture) {
        for (char k : keys) run_.key(std::string(1, k).c_str());
        std::size_t qLineEnd = std::string::npos;
        std::vector<double> q = run_.printedQ(&qLineEnd);
        static const std::regex saving(R"(Saving image: (frames/frame[0-9]+\.ppm)\.)");
        std::vector<std::string> saved;
        waitUntil(
            [&] {
                const std::string console = run_.console();
                saved.clear();
                if (qLineEnd > console.size()) return false;
                for (std::sregex_iterator m(console.begin() + qLineEnd, console.end(), saving), end; m != end; ++m)
                    saved.push_back((*m)[1]);
                return saved.size() >= 3;
            },
            kStateSeconds);
        EXPECT_GE(saved.size(), 3u) << "no frame saved after the keys " << keys;
        if (saved.size() < 3) return q;
        fs::copy_file(folder_ / saved[1], folder_ / copyName, fs::copy_options::overwrite_existing);
        picture = readPicture(folder_ / copyName);
        return q;
    }

private:
    Hapticsim& run_;
    fs::path folder_;
    bool frozen_ = false;
};

struct Views {
    Picture withTool, withoutTool;
    std::vector<double> q;
};

// The window as it is, then with the tool hidden (key q), then the tool
// shown again.
Views views(Hapticsim& run, const fs::path& folder, const std::string& name) {
    Views v;
    FrozenPictures frozen(run, folder);
    EXPECT_TRUE(frozen.frozen()) << "frame dumping did not start";
    v.q = frozen.picture("", (name + "-tool.ppm").c_str(), v.withTool);
    frozen.picture("q", (name + "-object.ppm").c_str(), v.withoutTool);
    run.key("q");
    return v;
}

// A run of the scene with the handle held on the given trajectory; the
// pictures of the window as it is and without the tool once `ready` holds;
// ended with the exit key. Also returns the run's console.
Views heldRun(Scene& scene, const char* trajectory, const std::function<bool(Hapticsim&)>& ready,
              std::string& console) {
    Views v;
    scene.setDevice("trajectoryFile", trajectory);
    PrivateDisplay display(scene.dir.path() / "xserver", kStateSeconds);
    EXPECT_FALSE(display.name().empty());
    Hapticsim run(scene.dir.path(), display);
    EXPECT_TRUE(run.program().waitForOutput("Calibration complete.", kStartSeconds));
    EXPECT_TRUE(ready(run)) << trajectory;
    v = views(run, scene.dir.path(), trajectory);
    // The program may close its window between the key's press and release,
    // so xdotool's own status says nothing; the exit status below does.
    run.key("Escape");
    EXPECT_TRUE(run.program().waitForEnd(kStateSeconds));
    EXPECT_EQ(run.program().ended().status, 0) << howItEnded(run.program().ended());
    console = run.console();
    return v;
}

// Pressed: q non-zero and steady over three looks half a second apart (the
// handle holds its pose).
bool steadyContact(Hapticsim& run) {
    std::vector<double> norms;
    return waitUntil(
        [&] {
            std::this_thread::sleep_for(500ms);
            norms.push_back(norm(run.printedQ()));
            const std::size_t n = norms.size();
            return n >= 3 && norms[n - 3] > 0 && std::abs(norms[n - 1] - norms[n - 3]) < 0.02 * norms[n - 1] &&
                   std::abs(norms[n - 2] - norms[n - 3]) < 0.02 * norms[n - 1];
        },
        kStartSeconds);
}

TEST(EndToEnd, ContactDeformsTheObjectOnScreenAndTheExitKeyEndsWithZero) {
    if (!canRun()) GTEST_SKIP() << "needs Xvfb and xdotool, and a build without sanitizers";
    Scene scene;
    const int deepest = scene.deepestDemoFrame();
    ASSERT_GT(deepest, 0) << "the demo trajectory makes no contact";
    ASSERT_TRUE(scene.writeHeldTrajectory("atRest.matrix", 1));
    ASSERT_TRUE(scene.writeHeldTrajectory("pressed.matrix", deepest + 1));

    std::string console;
    const Views rest = heldRun(scene, "atRest.matrix", [](Hapticsim&) { return true; }, console);
    const Views pressed = heldRun(scene, "pressed.matrix", steadyContact, console);

    EXPECT_EQ(norm(rest.q), 0.0);
    EXPECT_GT(norm(pressed.q), 0.0);
    for (const Picture* p : {&rest.withTool, &rest.withoutTool, &pressed.withTool, &pressed.withoutTool}) {
        ASSERT_EQ(p->width, 800);  // the scene's window
        ASSERT_EQ(p->height, rest.withTool.height);
        ASSERT_GT(p->height, 0);
        EXPECT_GT(drawnFraction(*p), 0.02);  // not blank
        EXPECT_LT(drawnFraction(*p), 0.9);   // nor all one colour
    }
    // The tool is drawn; without it and its shadow, and without the text of
    // the overlay, the pictures differ only where the object's shape differs.
    EXPECT_GT(differingFraction(pressed.withTool, pressed.withoutTool), 0.001);
    // (About 2% of the window on the small scene; exactly 0 when the same
    // press runs with deformations off.)
    EXPECT_GT(differingFraction(rest.withoutTool, pressed.withoutTool, true), 0.002);

    // The start-up messages, in their order.
    std::size_t at = 0;
    for (const char* message :
         {"Starting application.", "Loading scene configuration from scene.config.", "Graphics initialization complete.",
          "Loading distance field from tool.dist...", "Loading tree from pointShell.bdtree",
          "Setting up tree traversal datastructures...", "Initializing sound simulation...",
          "Haptic device initialization succeeded.", "Calibration complete.", "Graphics frame dumping turned on."}) {
        const std::size_t found = console.find(message, at);
        ASSERT_NE(found, std::string::npos) << message;
        at = found;
    }
}

// The other ways out of the running program (the exit key ends the runs
// above) end it with their status, through the closing of its display: no
// crash on the way out.
struct ExitCase {
    const char* name;
    const char* injectErrorAfterTicks;  // "-1": none
    std::function<void(Hapticsim&)> leave;
    int status;
    const char* message;
};

void PrintTo(const ExitCase& c, std::ostream* out) { *out << c.name; }

class ExitPath : public testing::TestWithParam<ExitCase> {};

TEST_P(ExitPath, EndsWithItsStatus) {
    if (!canRun()) GTEST_SKIP() << "needs Xvfb and xdotool, and a build without sanitizers";
    const ExitCase& c = GetParam();
    Scene scene;
    scene.setDevice("injectErrorAfterTicks", c.injectErrorAfterTicks);
    PrivateDisplay display(scene.dir.path() / "xserver", kStateSeconds);
    ASSERT_FALSE(display.name().empty());
    Hapticsim run(scene.dir.path(), display);
    ASSERT_TRUE(run.program().waitForOutput("Calibration complete.", kStartSeconds));
    c.leave(run);
    ASSERT_TRUE(run.program().waitForEnd(kStateSeconds)) << "still running";
    EXPECT_EQ(run.program().ended().status, c.status) << howItEnded(run.program().ended());
    EXPECT_NE(run.console().find(c.message), std::string::npos);
}

// "Exit program" is the last row of the panel, all sections closed: one
// instant click (press and release with no delay) must reach it, whatever
// the panel's frame rate.
void clickExitProgram(Hapticsim& run) {
    ASSERT_TRUE(run.mainLoopRuns());
    run.xdotool("mousemove --window " + run.window("^Controls$") + " 50 776 click 1");
}

INSTANTIATE_TEST_SUITE_P(
    Ways, ExitPath,
    testing::Values(ExitCase{"PanelExit", "-1", clickExitProgram, 0, "Calibration complete."},
                    // The simulated device fails the servo tick after 2 s: the
                    // scheduler ends the servo callback and the program ends.
                    ExitCase{"ServoError", "2000", [](Hapticsim&) {}, 255,
                             "The main scheduler callback has exited\nPress any key to quit.\n"}),
    [](const testing::TestParamInfo<ExitCase>& info) { return std::string(info.param.name); });

}  // namespace
