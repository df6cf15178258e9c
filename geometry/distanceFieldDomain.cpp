/*
 * Loads one domain of a deformable distance field: the rest-shape field, the proxy shell and its
 * two modal matrices. The order of the steps matters, because each result checks the next: the
 * shell's vertex count fixes the rows of both matrices, and the columns of the displacement matrix
 * fix those of the gradient matrix. Errors end the process, so load never returns a partly filled
 * domain.
 */
#include "geometry/distanceFieldDomain.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "geometry/closestPointGrid.h"
#include "geometry/loadDistanceGrid.h"
#include "io/fatalErrors.h"
#include "io/matrixFile.h"
#include "io/optionFile.h"
#include "mesh/objVertexFloats.h"

namespace {

// The four names have no initial value and may be read only after readDomainFile has returned.
struct DomainKeys {
    char distanceField[kOptionStringSize];
    char proxyShell[kOptionStringSize];
    char proxyModes[kOptionStringSize];
    char gradientModes[kOptionStringSize];
    int K = 5;
};

void readDomainFile(const char* path, DomainKeys& keys) {
    OptionFile options;
    options.registerOption("distanceField", keys.distanceField);
    options.registerOption("deformableProxyShellFilename", keys.proxyShell);
    options.registerOption("proxyShellModesFilename", keys.proxyModes);
    options.registerOption("proxyShellDeformationGradientModesFilename", keys.gradientModes);
    options.registerOptionalOption("K", &keys.K, 5);
    if (options.readOptionFile(path) != 0) {
        std::printf("Error parsing file %s.\n", path);
        std::exit(1);
    }
    // No neighbour would leave a query without a distance.
    if (keys.K < 1) {
        std::printf("Error: K in %s is %d; at least one proxy vertex must be blended.\n", path, keys.K);
        std::exit(1);
    }
}

// The servo works in single precision: a value past a float's range would
// become an infinity there.
std::vector<float> toFloatsOrExit(const std::vector<double>& values, const char* path) {
    std::vector<float> out(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        // Compared as doubles, before the cast: 1e39 is above FLT_MAX (about 3.4e38) and ends the
        // process, while -1e38 passes.
        if (std::fabs(values[i]) > FLT_MAX) {
            std::printf("Error: %s holds a value too large for a float.\n", path);
            std::exit(1);
        }
        out[i] = static_cast<float>(values[i]);
    }
    return out;
}

// A modal matrix of rowsPerProxy rows per proxy vertex: the rows are
// checked with `rowsCode` (first the whole rows / rowsPerProxy, then the
// exact count, since the matrix takes all of them), the columns against
// `columns` with `columnsCode` when given (columnsCode >= 0).
std::unique_ptr<PaddedModalMatrix> loadProxyMatrix(const char* path, int numProxies, int rowsPerProxy,
                                                   int rowsCode, int expectedColumns, int columnsCode,
                                                   int& columns) {
    int rows = 0;
    std::vector<double> values;
    readMatrixDoubleOrExit(path, rows, columns, values);
    // Columns come first, so a matrix wrong in both dimensions is reported with the columns code.
    if (columnsCode >= 0) assertEqualOrExit(columns, expectedColumns, columnsCode);
    // The division rounds down, so it misses a few extra rows: with 10 proxies of 3 rows, 31 rows
    // give 31 / 3 = 10 and pass here, and only the next line refuses them because 31 is not 30.
    assertEqualOrExit(rows / rowsPerProxy, numProxies, rowsCode);
    assertEqualOrExit(rows, rowsPerProxy * numProxies, rowsCode);
    const std::vector<float> floats = toFloatsOrExit(values, path);
    // The matrix is sized in groups of three rows. Displacements have one group per proxy and
    // gradients three: 10 proxies give 90 gradient rows, hence 30 groups.
    return std::make_unique<PaddedModalMatrix>(rows / 3, columns, floats.data());
}

}  // namespace

std::unique_ptr<DistanceFieldDomain> DistanceFieldDomain::load(const char* path) {
    DomainKeys keys;
    readDomainFile(path, keys);
    // The constructor is private, which std::make_unique could not call, hence the plain new.
    std::unique_ptr<DistanceFieldDomain> domain(new DistanceFieldDomain());

    std::printf("Loading distance field from %s...\n", keys.distanceField);
    domain->field_ = loadDistanceGridOfEitherKind(keys.distanceField);
    if (domain->field_ == nullptr) {
        std::printf("Error loading the distance field from %s.\n", keys.distanceField);
        std::exit(1);
    }
    // The kind is known only from the loaded object. It is kept as a flag, so hasClosestPoints()
    // still answers after releaseField().
    domain->hasClosestPoints_ = dynamic_cast<const ClosestPointGrid*>(domain->field_.get()) != nullptr;
    if (domain->hasClosestPoints_) std::printf("The distance field contains closest point information.\n");
    const auto& lo = domain->field_->boxMin();
    const auto& hi = domain->field_->boxMax();
    std::printf("Bounding box is: [(%f,%f,%f), (%f,%f,%f)].\n", lo[0], lo[1], lo[2], hi[0], hi[1], hi[2]);

    std::printf("Loading proxyshell...\n");
    domain->restPositions_ = readObjVertexFloatsOrExit(keys.proxyShell, true);
    const int P = static_cast<int>(domain->restPositions_.size() / 3);
    if (P < 1) {
        std::printf("Error: the proxy shell %s has no vertices.\n", keys.proxyShell);
        std::exit(1);
    }
    domain->numProxies_ = P;

    std::printf("Loading proxyshell modal matrix...\n");
    int r = 0;
    // The -1 turns the column check off, since this matrix defines the mode count r that the
    // gradient matrix must match.
    domain->proxyModes_ = loadProxyMatrix(keys.proxyModes, P, 3, 0, 0, -1, r);
    std::printf("Num modes is: %d .\n", r);

    std::printf("Loading proxyshell deformation gradient modal matrix...\n");
    int r2 = 0;
    domain->gradientModes_ = loadProxyMatrix(keys.gradientModes, P, 9, 2, r, 1, r2);

    // No more proxies can be blended than exist: K = 5 with 3 proxies becomes 3.
    domain->neighbours_ = keys.K > P ? P : keys.K;
    // Uses the lowered count. K = 5 with 3 proxies gives 3 neighbours and no rank weights; K = 4
    // with 10 proxies gives rank weights because 4 < 10, and K = 5 with 5 proxies because 5 > 4.
    domain->useRankWeights_ = domain->neighbours_ > 4 || domain->neighbours_ < P;
    std::printf("Num proxies: %d . K: %d .\n", P, domain->neighbours_);
    return domain;
}
