/*
 * Checks reading, writing and querying of sampled distance fields, both plain ones and those with
 * a closest point per vertex. sampleVertices evaluates a function at the grid's vertices,
 * fieldFileBytes turns the samples into file contents, and the grids load them from a temporary
 * directory, returning 0 on success and 1 on refusal. A field of resolution N has (N + 1)^3
 * vertices with x running fastest, which the index arithmetic here relies on. Refusals are judged
 * by the status, the printed message and whether a loaded grid stays unchanged.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "geometry/closestPointGrid.h"
#include "geometry/distanceGrid.h"
#include "geometry/loadDistanceGrid.h"
#include "support/captureStdout.h"
#include "support/tempDir.h"
#include "fieldFixtures.h"

using namespace fieldFixtures;

namespace {

// No two axes share a range, so swapped axes show up. At resolution 2 the spacings are 1, 2 and 2,
// whose inverses are exact in binary, so the tests can compare for equality.
const Box kMin{-1.0, -2.0, 0.5};
const Box kMax{1.0, 2.0, 4.5};

// A linear field: its N=2 samples are exact in float and easy to check.
double linearField(double x, double y, double z) { return 0.25 * x - 0.5 * y + z; }

// The sign of each marker decides, not its size. A negative precision marker means float, zero or
// more means double. A negative kind marker means that closest points are stored too, zero or more
// means a plain field.
struct MarkerCase {
    const char* name;
    std::int32_t precisionMarker;
    std::int32_t kindMarker;
};

class DistanceGridLoad : public testing::TestWithParam<MarkerCase> {};

TEST_P(DistanceGridLoad, ReadsValuesAndBoxOfEitherPrecision) {
    TempDir dir;
    const std::vector<double> values = sampleVertices(2, kMin, kMax, linearField);
    const std::string path =
        dir.write("f.dist", fieldFileBytes(GetParam().precisionMarker, GetParam().kindMarker, 2, kMin, kMax, values));
    DistanceGrid grid;
    ASSERT_EQ(grid.load(path.c_str()), 0);
    EXPECT_EQ(grid.resolution(), 2);
    EXPECT_EQ(grid.boxMin(), kMin);
    EXPECT_EQ(grid.boxMax(), kMax);
    EXPECT_EQ(grid.side(), (Box{2.0, 4.0, 4.0}));
    EXPECT_EQ(grid.gridSpacing(), (Box{1.0, 2.0, 2.0}));
    EXPECT_EQ(grid.inverseGridSpacing(), (Box{1.0, 0.5, 0.5}));
    ASSERT_EQ(grid.numVertices(), 27u);
    for (std::size_t v = 0; v < values.size(); ++v)
        EXPECT_EQ(grid.values()[v], static_cast<float>(values[v])) << v;
    EXPECT_EQ(grid.value(2, 1, 0), static_cast<float>(linearField(1.0, 0.0, 0.5)));
}

INSTANTIATE_TEST_SUITE_P(Markers, DistanceGridLoad,
                         testing::Values(MarkerCase{"floatPlain", -2, 2}, MarkerCase{"doubleMarkerZero", 0, 2},
                                         MarkerCase{"doublePositive", 7, 2}, MarkerCase{"kindZero", -2, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DistanceGridLoadFailure, ClosestPointFileIsRefusedAndLoadsAsClosestPointGrid) {
    TempDir dir;
    const std::vector<double> values = sampleVertices(1, kMin, kMax, linearField);
    std::vector<double> points;
    for (std::size_t v = 0; v < values.size(); ++v)
        points.insert(points.end(), {double(v), 10.0 + v, 20.0 + v});
    for (std::int32_t precision : {-1, 0}) {
        const std::string path = dir.write("c.dist", fieldFileBytes(precision, -1, 1, kMin, kMax, values, points));
        EXPECT_EQ(DistanceGrid().load(path.c_str()), 1);
        // The retry that a caller not knowing the kind performs, silently.
        std::unique_ptr<DistanceGrid> grid;
        EXPECT_EQ(captureStdout([&] { grid = loadDistanceGridOfEitherKind(path.c_str()); }), "");
        const auto* closestGrid = dynamic_cast<const ClosestPointGrid*>(grid.get());
        ASSERT_NE(closestGrid, nullptr);
        const ClosestPointGrid& closest = *closestGrid;
        // Vertex (1, 1, 1) is number 1 + 2 * (1 + 2 * 1) = 7, and (0, 1, 0) below is number 2.
        EXPECT_EQ(grid->value(1, 1, 1), static_cast<float>(values[7]));
        EXPECT_EQ(closest.closestPoint(1, 1, 1)[0], 7.0f);
        EXPECT_EQ(closest.closestPoint(1, 1, 1)[1], 17.0f);
        EXPECT_EQ(closest.closestPoint(0, 1, 0)[2], 22.0f);
    }
}

TEST(DistanceGridLoadFailure, PlainFileIsRefusedAsClosestPointGrid) {
    TempDir dir;
    const std::string path =
        dir.write("p.dist", fieldFileBytes(-1, 1, 1, kMin, kMax, sampleVertices(1, kMin, kMax, linearField)));
    ClosestPointGrid grid;
    EXPECT_EQ(grid.load(path.c_str()), 1);
    EXPECT_EQ(grid.load(dir.file("missing.dist").c_str()), 1);
}

// Truncated, padded or nonsensical files are refused and leave the grid as it was.
std::vector<double> withValue(std::vector<double> v, std::size_t i, double value) {
    v[i] = value;
    return v;
}

// The name becomes the file's name, and EitherKindReportsAFailureOnce searches the path for
// "closestPoint" to pick the loader to compare with. A case therefore needs that text in its name
// exactly when its kind marker is negative.
struct BadFile {
    const char* name;
    std::string bytes;
};

std::vector<BadFile> inconsistentFiles(const std::vector<double>& values) {
    // The header takes 60 bytes and the 27 floats 108. Cuts in the header and in the last value,
    // and one extra byte at the end, show that the size has to match exactly.
    const std::string good = fieldFileBytes(-2, 2, 2, kMin, kMax, values);
    const std::string goodDouble = fieldFileBytes(0, 2, 2, kMin, kMax, values);
    // Several cases are consistent apart from one defect. Resolution 0 comes with the single value
    // that (0 + 1)^3 asks for; 1 << 30 gives about 2^90 vertices, more than a 64-bit count can
    // hold; 80 point coordinates fall one short of 3 * 27. The box from -1e308 to 1e308 has finite
    // corners but a side that overflows double, and 1e300 is finite as double but not as float.
    return {
        {"empty", ""},
        {"headerCut", good.substr(0, 40)},
        {"lastValueCut", good.substr(0, good.size() - 1)},
        {"doubleValuesCut", goodDouble.substr(0, goodDouble.size() - 8)},
        {"trailingByte", good + "x"},
        {"resolutionZero", fieldFileBytes(-1, 0, 0, kMin, kMax, {1.0})},
        {"resolutionNegative", fieldFileBytes(-1, 1, -3, kMin, kMax, {})},
        {"resolutionHuge", fieldFileBytes(-1, 1, 1 << 30, kMin, kMax, values)},
        {"closestPointsCut", fieldFileBytes(-2, -2, 2, kMin, kMax, values, std::vector<double>(80, 0.0))},
        {"boxFlat", fieldFileBytes(-2, 2, 2, kMin, {1.0, -2.0, 4.5}, values)},
        {"boxInverted", fieldFileBytes(-2, 2, 2, kMax, kMin, values)},
        {"boxNotANumber", fieldFileBytes(-2, 2, 2, kMin, {1.0, 2.0, std::nan("")}, values)},
        {"boxInfinite", fieldFileBytes(-2, 2, 2, {-HUGE_VAL, -2.0, 0.5}, kMax, values)},
        {"boxExtentOverflows", fieldFileBytes(-2, 2, 2, {-1e308, -2.0, 0.5}, {1e308, 2.0, 4.5}, values)},
        {"valueNotANumber", fieldFileBytes(-2, 2, 2, kMin, kMax, withValue(values, 13, std::nan("")))},
        {"valueInfinite", fieldFileBytes(-2, 2, 2, kMin, kMax, withValue(values, 0, -HUGE_VAL))},
        {"doubleOverflowsFloat", fieldFileBytes(0, 2, 2, kMin, kMax, withValue(values, 26, 1e300))},
        {"closestPointNotANumber",
         fieldFileBytes(-2, -2, 2, kMin, kMax, values, withValue(std::vector<double>(81, 0.0), 40, std::nan("")))},
    };
}

TEST(DistanceGridLoadFailure, InconsistentFilesAreRefused) {
    TempDir dir;
    const std::vector<double> values = sampleVertices(2, kMin, kMax, linearField);
    // One loaded grid goes through all the cases, so a refusal that damaged it would show in the
    // checks that follow each attempt.
    DistanceGrid grid;
    ASSERT_EQ(grid.load(dir.write("good.dist", fieldFileBytes(-2, 2, 2, kMin, kMax, values)).c_str()), 0);
    ClosestPointGrid closest;
    for (const BadFile& c : inconsistentFiles(values)) {
        const std::string path = dir.write(std::string(c.name) + ".dist", c.bytes);
        std::string out = captureStdout([&] {
            EXPECT_EQ(grid.load(path.c_str()), 1) << c.name;
            EXPECT_EQ(closest.load(path.c_str()), 1) << c.name;
        });
        EXPECT_EQ(grid.resolution(), 2) << c.name;
        EXPECT_EQ(grid.value(2, 2, 2), static_cast<float>(values.back())) << c.name;
        EXPECT_NE(out.find(path), std::string::npos) << c.name << ": the message names the file";
    }
}

TEST(DistanceGridLoadFailure, NonFiniteValuesAreNamedByTheirVertex) {
    TempDir dir;
    std::vector<double> values = sampleVertices(2, kMin, kMax, linearField);
    // Index 13 is 1 + 3 * (1 + 3 * 1), the centre vertex; the message gives this running number
    // and not the three grid indices.
    values[13] = std::nan("");
    const std::string path = dir.write("nan.dist", fieldFileBytes(-2, 2, 2, kMin, kMax, values));
    DistanceGrid grid;
    std::string out = captureStdout([&] { EXPECT_EQ(grid.load(path.c_str()), 1); });
    EXPECT_EQ(out, "Error: distance field file " + path + " holds a value that is not finite at vertex 13.\n");
}

TEST(DistanceGridLoadFailure, PathsThatAreNotRegularFilesAreRefused) {
    TempDir dir;
    // /dev/zero never ends, so a loader that read to the end first and checked afterwards would
    // not return.
    for (const std::string& path : {dir.path().string(), std::string("/dev/zero")}) {
        DistanceGrid grid;
        std::string out = captureStdout([&] { EXPECT_EQ(grid.load(path.c_str()), 1); });
        EXPECT_EQ(out, "Error: " + path + " is not a regular file.\n");
    }
}

// A file neither kind can load is reported once, not once per kind tried.
TEST(DistanceGridLoadFailure, EitherKindReportsAFailureOnce) {
    TempDir dir;
    std::vector<std::string> paths = {dir.path().string(), "/dev/zero", dir.file("missing.dist")};
    for (const BadFile& c : inconsistentFiles(sampleVertices(2, kMin, kMax, linearField)))
        paths.push_back(dir.write(std::string(c.name) + ".dist", c.bytes));
    for (const std::string& path : paths) {
        std::unique_ptr<DistanceGrid> grid;
        const std::string out = captureStdout([&] { grid = loadDistanceGridOfEitherKind(path.c_str()); });
        EXPECT_EQ(grid, nullptr) << path;
        // What the one reading of the file's own kind prints (the closest-point
        // cases say so in their names).
        std::string single;
        if (path.find("closestPoint") == std::string::npos)
            single = captureStdout([&] { DistanceGrid().load(path.c_str()); });
        else
            single = captureStdout([&] { ClosestPointGrid().load(path.c_str()); });
        // Comparing the whole texts means that a second report, from trying the other kind, would
        // fail the test.
        EXPECT_EQ(out, single) << path;
    }
}

TEST(DistanceGridSave, RoundTripsBothKindsInSinglePrecision) {
    TempDir dir;
    ClosestPointGrid grid;
    fillGrid(grid, 2, kMin, kMax, linearField);
    std::vector<float> points(3 * 27);
    for (std::size_t c = 0; c < points.size(); ++c)
        points[c] = 0.5f * c;
    grid.setClosestPoints(points);
    const std::string closestPath = dir.file("c.dist");
    // Asking for double precision does not make save fail: it prints the message, writes floats
    // and still returns 0.
    std::string out = captureStdout([&] { EXPECT_EQ(grid.save(closestPath.c_str(), true), 0); });
    EXPECT_EQ(out, "Error: double precision output not supported. Using float instead.\n");
    // 60 header bytes, then 27 vertices with one distance and three coordinates of 4 bytes each,
    // 492 in all. The plain file below lacks the coordinates and has 168.
    EXPECT_EQ(std::filesystem::file_size(closestPath), 60u + 27u * 4u * 4u);

    ClosestPointGrid loaded;
    ASSERT_EQ(loaded.load(closestPath.c_str()), 0);
    EXPECT_EQ(loaded.boxMax(), kMax);
    EXPECT_EQ(std::vector<float>(loaded.values(), loaded.values() + 27), std::vector<float>(grid.values(), grid.values() + 27));
    EXPECT_EQ(std::vector<float>(loaded.closestPoints(), loaded.closestPoints() + 81), points);

    DistanceGrid plain;
    fillGrid(plain, 2, kMin, kMax, linearField);
    const std::string plainPath = dir.file("p.dist");
    EXPECT_EQ(plain.save(plainPath.c_str(), false), 0);
    EXPECT_EQ(std::filesystem::file_size(plainPath), 60u + 27u * 4u);
    DistanceGrid plainLoaded;
    ASSERT_EQ(plainLoaded.load(plainPath.c_str()), 0);
    EXPECT_EQ(plainLoaded.value(1, 2, 1), plain.value(1, 2, 1));
    const std::string unwritable = dir.file("no/such/dir.dist");
    out = captureStdout([&] { EXPECT_EQ(plain.save(unwritable.c_str(), false), 1); });
    EXPECT_EQ(out, "Error: could not write the distance field to " + unwritable + ".\n");
}

// A grid without its values, or a closest-point grid without its points,
// would be written as a file that no loader accepts.
TEST(DistanceGridSave, IncompleteGridsAreNotWritten) {
    TempDir dir;
    DistanceGrid empty;
    ClosestPointGrid noPoints;
    fillGrid(noPoints, 2, kMin, kMax, linearField);
    // The cast gives both list entries one type, without which the loop could not deduce the
    // list's type. noPoints does have its values, so its refusal through the base pointer is due
    // to the absent points alone.
    for (DistanceGrid* grid : {&empty, static_cast<DistanceGrid*>(&noPoints)}) {
        const std::string path = dir.file("incomplete.dist");
        int status = 0;
        const std::string out = captureStdout([&] { status = grid->save(path.c_str(), false); });
        EXPECT_EQ(status, 1);
        EXPECT_EQ(out, "Error: could not write the distance field to " + path + ".\n");
        EXPECT_FALSE(std::filesystem::exists(path));
    }
}

TEST(DistanceGridValues, CopyValuesHandsOverAnOwnedCopy) {
    DistanceGrid grid;
    fillGrid(grid, 2, kMin, kMax, linearField);
    float* out = nullptr;
    // The unique_ptr owns the array and frees it with delete[]; out is a second pointer to the
    // same memory and must not be freed too.
    std::unique_ptr<float[]> copy(grid.copyValues(&out));
    EXPECT_EQ(out, copy.get());
    EXPECT_NE(out, grid.values());
    EXPECT_EQ(std::vector<float>(out, out + 27), std::vector<float>(grid.values(), grid.values() + 27));
}

TEST(DistanceGridValues, MinimumBoundaryValueIgnoresInteriorVertices) {
    DistanceGrid grid;
    // Centre of a 3x3x3-cell grid lies inside; the sphere is deepest there.
    fillGrid(grid, 3, {-1.5, -1.5, -1.5}, {1.5, 1.5, 1.5}, sphereDistance(1.0));
    // Vertices lie at -1.5, -0.5, 0.5 and 1.5 on each axis. The nearest boundary vertex has one
    // coordinate of size 1.5 and two of 0.5, giving about 0.658, while the interior ones hold
    // sqrt(0.75) - 1, about -0.134.
    EXPECT_FLOAT_EQ(grid.minimumBoundaryValue(), static_cast<float>(std::sqrt(1.5 * 1.5 + 0.5 * 0.5 + 0.5 * 0.5) - 1.0));
    // One low value on each kind of face, then on none.
    for (auto [i, j, k] : {std::array{0, 1, 2}, std::array{3, 1, 1}, std::array{2, 0, 1}, std::array{1, 2, 3}}) {
        DistanceGrid g;
        std::vector<double> v = sampleVertices(3, {-1.5, -1.5, -1.5}, {1.5, 1.5, 1.5}, sphereDistance(1.0));
        // There are four vertices per axis, so (0, 1, 2) is entry 0 + 4 * (1 + 4 * 2) = 36. The
        // four positions lie on the faces i = 0, i = 3, j = 0 and k = 3.
        v[i + 4 * (j + 4 * k)] = -7.0;
        v[1 + 4 * (1 + 4 * 1)] = -9.0;  // interior, never counts
        g.setField(3, {-1.5, -1.5, -1.5}, {1.5, 1.5, 1.5}, std::vector<float>(v.begin(), v.end()));
        EXPECT_EQ(g.minimumBoundaryValue(), -7.0f) << i << j << k;
    }
    DistanceGrid one;
    // At resolution 1 all eight vertices are on the boundary, and the minimum is neither the first
    // nor the last of them.
    one.setField(1, kMin, kMax, {8, 7, 6, 5, 4, 3, 2, 9});
    EXPECT_EQ(one.minimumBoundaryValue(), 2.0f);
}

}  // namespace
