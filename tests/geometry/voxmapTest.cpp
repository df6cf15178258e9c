/*
 * Builds voxel maps from small distance grids and checks the integer code given to a cell, how
 * codes are packed into bytes, what is printed and which grids are refused. In the codes checked
 * here, 1 is interior, 2 is surface, 3 + n is free space n whole cells from the surface, and 0 is
 * free space too far for the bit width. The fixtures produce fields whose smallest corner value
 * per cell is known in advance, so expected codes can be worked out by hand. Construction prints
 * to stdout, so it runs inside captureStdout, or in a child process where it is expected to exit.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <unistd.h>

#include "fieldFixtures.h"
#include "geometry/fastDistanceField.h"
#include "geometry/voxmap.h"
#include "support/captureStdout.h"

using namespace fieldFixtures;

namespace {

// A one-cell grid of unit spacing whose corners are `rest` but for corner 5.
std::unique_ptr<DistanceGrid> oneCell(double rest, double corner5) {
    auto grid = std::make_unique<DistanceGrid>();
    std::vector<float> v(8, static_cast<float>(rest));
    // Index 5 is vertex (1,0,1), since x varies fastest: 1 + 2 * (0 + 2 * 1).
    v[5] = static_cast<float>(corner5);
    grid->setField(1, {0, 0, 0}, {1, 1, 1}, v);
    return grid;
}

// Returns the code of the single cell. The initial -1 matches no expected code, so a value that
// was never assigned fails the comparison.
int oneCellValue(double rest, double corner5, int bits, double offsetFactor) {
    const auto grid = oneCell(rest, corner5);
    int value = -1;
    captureStdout([&] { value = Voxmap(*grid, bits, offsetFactor).cellValue(0, 0, 0); });
    return value;
}

TEST(Voxmap, ClassifiesCellsAtTheEdgesOfTheValueTable) {
    struct Case {
        const char* name;
        double rest, corner5;
        int bits;
        double offsetFactor;
        int expected;
    };
    // A free cell's code is 3 plus the whole part of its smallest corner, after the offset is
    // subtracted. With 8 bits, 252.7 gives 3 + 252 = 255, the last code that fits, while 253.0
    // would need 256 and becomes 0. With the offset, 2.34 - 0.35 = 1.99 gives 3 + 1 = 4. A corner
    // at exactly zero still counts as outside, hence 3 and not 2.
    const Case cases[] = {
        {"exactlyZeroIsFreeSpace", 1.0, 0.0, 8, 0.0, 3},
        {"oneCornerBelowZeroIsSurface", 1.0, -1e-9, 8, 0.0, 2},
        {"allBelowZeroIsInterior", -0.5, -1e-9, 8, 0.0, 1},
        {"lastRepresentableDistance", 300.0, 252.7, 8, 0.0, 255},
        {"firstFarDistance", 300.0, 253.0, 8, 0.0, 0},
        {"fourBitsLast", 20.0, 12.99, 4, 0.0, 15},
        {"fourBitsFar", 20.0, 13.0, 4, 0.0, 0},
        {"twoBitsNearest", 5.0, 0.99, 2, 0.0, 3},
        {"twoBitsFar", 5.0, 1.0, 2, 0.0, 0},
        {"offsetLowersEveryCorner", 0.3, 0.3, 8, 0.35, 1},
        {"offsetMakesSurface", 0.3, 0.4, 8, 0.35, 2},
        {"offsetShiftsDistance", 9.0, 2.34, 8, 0.35, 4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(oneCellValue(c.rest, c.corner5, c.bits, c.offsetFactor), c.expected) << c.name;
}

TEST(Voxmap, DecodesFreeSpaceDistances) {
    DistanceGrid grid;
    // A spacing of 0.5 separates distances in cells from distances in length, which a unit grid
    // could not tell apart.
    grid.setField(1, {0, 0, 0}, {0.5, 0.5, 0.5}, std::vector<float>(8, 1.0f));
    for (auto [bits, far] : {std::pair{8, 253}, std::pair{4, 13}, std::pair{2, 1}}) {
        std::unique_ptr<Voxmap> map;
        captureStdout([&] { map = std::make_unique<Voxmap>(grid, bits, 0.35); });
        EXPECT_EQ(map->unit(), 0.5);
        // Code 0 decodes to the first distance the width cannot hold, 2^bits - 3 cells: 256 - 3 =
        // 253, 16 - 3 = 13 and 4 - 3 = 1.
        EXPECT_EQ(map->cellDistance(0), far * 0.5) << bits;
        EXPECT_EQ(map->cellDistance(3), 0.0);
        // Code 10 decodes to (10 - 3) * 0.5 = 3.5. It does not fit in two bits, so that width
        // repeats code 3 instead.
        EXPECT_EQ(map->cellDistance(map->bitsPerCell() == 2 ? 3 : 10), map->bitsPerCell() == 2 ? 0.0 : 3.5);
    }
}

// f = x + 2y + 4z - shift over [0,2]^3 with unit cells: the smallest corner
// of cell (i,j,k) is its number c = i + 2j + 4k minus the shift.
std::unique_ptr<DistanceGrid> rampGrid(double shift) {
    auto grid = std::make_unique<DistanceGrid>();
    fillGrid(*grid, 2, {0, 0, 0}, {2, 2, 2}, [shift](double x, double y, double z) { return x + 2 * y + 4 * z - shift; });
    return grid;
}

TEST(Voxmap, PacksFourBitsTwoCellsPerByte) {
    const auto grid = rampGrid(0.0);
    std::unique_ptr<Voxmap> map;
    captureStdout([&] { map = std::make_unique<Voxmap>(*grid, 4, 0.0); });
    // The lower-numbered cell takes the low half of the byte: cells 0 and 1 hold 3 and 4, giving
    // 0x43.
    EXPECT_EQ(map->cells(), (std::vector<std::uint8_t>{0x43, 0x65, 0x87, 0xA9}));
    for (int c = 0; c < 8; ++c)
        EXPECT_EQ(map->cellValue(c & 1, (c >> 1) & 1, c >> 2), 3 + c) << c;
}

TEST(Voxmap, PacksTwoBitsFourCellsPerByte) {
    // Cells 0..2 straddle the surface, cell 3 touches it, cells 4..7 are far.
    const auto grid = rampGrid(2.5);
    std::unique_ptr<Voxmap> map;
    captureStdout([&] { map = std::make_unique<Voxmap>(*grid, 2, 0.0); });
    // Cell 0 sits in the lowest two bits: codes 2, 2, 2, 3 read from the top as 11 10 10 10, which
    // is 0xEA. Cell 3 has smallest corner 3 - 2.5 = 0.5 and gets 3; cell 4 has 1.5, already beyond
    // two bits.
    EXPECT_EQ(map->cells(), (std::vector<std::uint8_t>{0xEA, 0x00}));
    const int expected[8] = {2, 2, 2, 3, 0, 0, 0, 0};
    for (int c = 0; c < 8; ++c)
        EXPECT_EQ(map->cellValue(c & 1, (c >> 1) & 1, c >> 2), expected[c]) << c;
}

// One cell of two bits fills only a quarter of a byte, so a byte count rounded down would be zero
// and leave the cell without storage.
TEST(Voxmap, OneCellWithFewBitsStillHasItsByte) {
    const auto grid = oneCell(1.0, 1.0);
    std::unique_ptr<Voxmap> map;
    const std::string out = captureStdout([&] { map = std::make_unique<Voxmap>(*grid, 2, 0.0); });
    // The cell is counted as free space even though its stored code is the far code 0.
    EXPECT_EQ(out, "Voxmap size is: 0.00 Mb\nResolution is: 1\n0 \nInterior: 0 | Surface: 0 | Free space: 1\n");
    EXPECT_EQ(map->cells().size(), 1u);
    EXPECT_EQ(map->cellValue(0, 0, 0), 0);  // one whole cell away: beyond 2 bits
}

TEST(Voxmap, PrintsProgressAndCounts) {
    // Unit cells over [-2,2]^3. Radius 1.2: only the centre and the six axis
    // vertices are inside, touching the 8 central cells and 4 more cells
    // beside each axis vertex. Radius 1.8: the whole inner 3x3x3 vertex block
    // is inside, so the central cells are interior and all others touch it.
    const std::pair<double, const char*> cases[] = {
        {1.2, "Interior: 0 | Surface: 32 | Free space: 32\n"},
        {1.8, "Interior: 8 | Surface: 56 | Free space: 0\n"},
    };
    // The radii select the inside vertices by their distance from the centre: 1.2 lies between 1
    // and sqrt(2), about 1.41, and 1.8 between sqrt(3), about 1.73, and 2. Both rows of counts add
    // up to the 4^3 = 64 cells.
    for (const auto& [radius, counts] : cases) {
        DistanceGrid grid;
        fillGrid(grid, 4, {-2, -2, -2}, {2, 2, 2}, sphereDistance(radius));
        const std::string out = captureStdout([&] { Voxmap(grid, 8, 0.0); });
        EXPECT_EQ(out, std::string("Voxmap size is: 0.00 Mb\nResolution is: 4\n0 1 2 3 \n") + counts);
    }
}

TEST(Voxmap, RefusesUnsupportedBitsAndNonCubicCells) {
    const auto cube = oneCell(1.0, 1.0);
    std::string out = captureStdout([&] { EXPECT_THROW(Voxmap(*cube, 3, 0.35), int); });
    // The bit width is refused before anything is printed.
    EXPECT_EQ(out, "");
    // EXPECT_THROW checks only the type of the exception, so the thrown number is caught by hand
    // here.
    try {
        Voxmap(*cube, 16, 0.35);
        ADD_FAILURE();
    } catch (int code) {
        EXPECT_EQ(code, 1);
    }

    DistanceGrid stretched;
    // The y spacing differs from the others by two parts in a million, which is already enough to
    // be refused.
    stretched.setField(1, {0, 0, 0}, {1, 1 + 2e-6, 1}, std::vector<float>(8, 1.0f));
    int code = 0;
    out = captureStdout([&] {
        try {
            Voxmap(stretched, 8, 0.35);
        } catch (int c) {
            code = c;
        }
    });
    EXPECT_EQ(code, 2);
    // Unlike a bad bit width, uneven spacing is refused after the size and resolution lines but
    // before the progress line.
    EXPECT_EQ(out, "Voxmap size is: 0.00 Mb\nResolution is: 1\n");
}

TEST(VoxmapDeathTest, RefusesResolutionsThatAreNotPowersOfTwo) {
    DistanceGrid grid;
    // The cells are unit cubes and the bit width is supported, so the resolution of 6 is the only
    // reason to refuse.
    fillGrid(grid, 6, {0, 0, 0}, {6, 6, 6}, sphereDistance(1.0));
    // A death test matches only stderr, so the child process first redirects stdout there. This
    // refusal ends the process with status 1 instead of throwing.
    EXPECT_EXIT(
        {
            dup2(2, 1);
            Voxmap(grid, 8, 0.35);
        },
        testing::ExitedWithCode(1), "Error: resolution \\(6\\) is not a power of 2.\n$");
}

// The cell of a point follows the distance field's normalization; a point on
// a maximum face belongs to the last cell.
TEST(Voxmap, CellOfAPointUsesTheFieldsNormalization) {
    const auto grid = rampGrid(0.0);
    std::unique_ptr<Voxmap> map;
    captureStdout([&] { map = std::make_unique<Voxmap>(*grid, 8, 0.0); });
    const FastDistanceField field(*grid);
    // valueAt receives coordinates normalized by the field, so mask and shift must agree between
    // the two or the same point would select different cells.
    EXPECT_EQ(map->mantissaMask(), field.index().mantissaMask());
    EXPECT_EQ(map->mantissaShift(), field.index().mantissaShift());
    struct Case {
        float p[3];
        int cell;
    };
    // An interior grid plane belongs to the cell above it, so x = 1 falls in cell 1. On the
    // maximum face the index stays at 1: (2, 0, 1) gives 1 + 2 * 0 + 4 * 1 = 5.
    const Case cases[] = {{{0.5f, 0.5f, 0.5f}, 0}, {{1.0f, 0.0f, 0.0f}, 1}, {{0.99f, 1.5f, 0.2f}, 2},
                          {{2.0f, 2.0f, 2.0f}, 7}, {{2.0f, 0.0f, 1.0f}, 5}, {{0.0f, 2.0f, 0.0f}, 2}};
    for (const Case& c : cases) {
        float u[3];
        field.normalize(c.p, u);
        // The unshifted ramp gives cell c the code 3 + c, so the code read back identifies the
        // cell that was chosen.
        EXPECT_EQ(map->valueAt(u), 3 + c.cell) << c.p[0] << " " << c.p[1] << " " << c.p[2];
    }
}

}  // namespace
