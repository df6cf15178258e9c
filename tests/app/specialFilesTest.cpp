// Every kind of reader refuses a path naming a FIFO, a directory or a device
// before opening it: opening a FIFO for reading blocks until a writer comes,
// so a reader that checked only after opening would wait for ever. Each case
// runs in a child process with an alarm, so a reader that blocks fails its
// case instead of hanging the suite.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "device/trajectory.h"
#include "geometry/distanceGrid.h"
#include "graphics/ppmReader.h"
#include "io/boundedByteReader.h"
#include "io/fatalErrors.h"
#include "io/optionFile.h"
#include "mesh/objFileException.h"
#include "mesh/polygonMesh.h"
#include "reduced/cubicPolynomialForces.h"
#include "support/captureStdout.h"
#include "support/tempDir.h"

namespace {

struct ReaderCase {
    const char* name;
    // True when the reader refused the path; readers that end the process
    // on a bad file exit with status 1 instead of returning.
    std::function<bool(const char* path)> refuses;
    int exitStatus;
};

const std::vector<ReaderCase>& readers() {
    static const std::vector<ReaderCase> cases = {
        {"option file (scene configuration, device name, lighting)",
         [](const char* p) {
             OptionFile file;
             int value = 0;
             file.registerOptionalOption("value", &value, 0);
             return file.readOptionFile(p) == 1;
         },
         0},
        {"matrix file (modes, sound data, trajectory)", [](const char* p) { return Trajectory().load(p) == 1; }, 0},
        {"distance field", [](const char* p) { return DistanceGrid().load(p) == 1; }, 0},
        {"text files opened to end on failure (normals, nearest neighbours)",
         [](const char* p) {
             openFileOrExit(p, "r");
             return false;
         },
         1},
        {"cubic polynomial",
         [](const char* p) {
             CubicPolynomialForces::load(p);
             return false;
         },
         1},
        {"whole-file binary reader (BD-Tree, radius bounds)",
         [](const char* p) { return !BoundedByteReader().open(p); }, 0},
        {"OBJ mesh",
         [](const char* p) {
             try {
                 PolygonMesh mesh(p, false);
             } catch (const ObjFileException&) {
                 return true;
             }
             return false;
         },
         0},
        {"PPM texture",
         [](const char* p) {
             int w = 0, h = 0;
             return readPPM(p, w, h).empty();
         },
         0},
    };
    return cases;
}

TEST(SpecialFiles, EveryReaderRefusesAFifoADirectoryAndADevice) {
    TempDir dir;
    const std::string fifo = dir.file("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {fifo, dir.path().string(), std::string("/dev/null")})
        for (const ReaderCase& c : readers()) {
            SCOPED_TRACE(std::string(c.name) + " on " + path);
            EXPECT_EXIT(
                {
                    stdoutToStderr();
                    alarm(20);
                    std::_Exit(c.refuses(path.c_str()) ? c.exitStatus : 2);
                },
                testing::ExitedWithCode(c.exitStatus), "");
        }
}

}  // namespace
