/*
 * Checks how distance field domains, lists of domains and the deformable field's configuration are
 * read, using small files written to a temporary directory. A test fills a DomainSpec, writeDomain
 * turns it into one domain's set of files, and the returned path goes to the loader. Successful
 * loads run inside captureStdout, since the printed text is checked too. Failing loads end the
 * process, so EXPECT_EXIT runs them in a child process, where stdoutToStderr has to come first
 * because gtest matches its pattern against stderr.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "geometry/deformableDistanceFieldConfig.h"
#include "geometry/distanceFieldDomain.h"
#include "geometry/domainList.h"
#include "support/captureStdout.h"
#include "support/tempDir.h"
#include "domainFixtures.h"

using namespace domainFixtures;

namespace {

// writeDomain writes the *K entry only for K >= 0, so -1 tests the loader's fallback of 5, which
// three proxies then reduce to 3.
struct NeighbourCase {
    const char* name;
    int P;
    int K;  // -1: key left out
    int expectedK;
    bool rankWeights;
};

class DomainNeighbours : public testing::TestWithParam<NeighbourCase> {};

TEST_P(DomainNeighbours, KIsClampedToTheProxiesAndChoosesTheWeights) {
    TempDir dir;
    DomainSpec s;
    s.proxies = helixProxies(GetParam().P);
    s.K = GetParam().K;
    const std::string path = writeDomain(dir, s);
    std::unique_ptr<DistanceFieldDomain> d;
    const std::string out = captureStdout([&] { d = DistanceFieldDomain::load(path.c_str()); });
    EXPECT_EQ(d->numProxies(), GetParam().P);
    EXPECT_EQ(d->neighbours(), GetParam().expectedK);
    EXPECT_EQ(d->useRankWeights(), GetParam().rankWeights);
    EXPECT_NE(out.find("Num proxies: " + std::to_string(GetParam().P) + " . K: " +
                       std::to_string(GetParam().expectedK) + " .\n"),
              std::string::npos)
        << out;
}

// With fewer neighbours than proxies, as in 3 of 10 or 5 of 100, rank weights are expected. When
// every proxy is a neighbour the count decides: 3 of 3 and 4 of 4 go without them, 6 of 6 uses
// them.
INSTANTIATE_TEST_SUITE_P(Cases, DomainNeighbours,
                         testing::Values(NeighbourCase{"defaultKOnThreeProxies", 3, -1, 3, false},
                                         NeighbourCase{"fiveOfAHundred", 100, 5, 5, true},
                                         NeighbourCase{"fourOfFour", 4, 4, 4, false},
                                         NeighbourCase{"threeOfTen", 10, 3, 3, true},
                                         NeighbourCase{"sixOfSix", 6, 6, 6, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DistanceFieldDomainLoad, KeepsTheProxiesAndBothModalMatricesByVertex) {
    TempDir dir;
    DomainSpec s;
    s.proxies = {0.1f, 0.2f, 0.3f, -0.4f, 0.5f, -0.6f};
    s.r = 2;
    for (int i = 0; i < 3 * 2 * 2; ++i) s.proxyModes.push_back(i + 1);   // entry (row, column) = 6 column + row + 1
    for (int i = 0; i < 9 * 2 * 2; ++i) s.gradientModes.push_back(-i);  // entry = -(18 column + row)
    const std::string path = writeDomain(dir, s);
    std::unique_ptr<DistanceFieldDomain> d;
    const std::string out = captureStdout([&] { d = DistanceFieldDomain::load(path.c_str()); });
    ASSERT_EQ(d->numProxies(), 2);
    EXPECT_EQ(d->numModes(), 2);
    EXPECT_FALSE(d->hasClosestPoints());
    EXPECT_EQ(d->restPositions()[4], 0.5f);
    // Row 3v + a of Phi is coordinate a of proxy v.
    EXPECT_EQ(d->proxyModes().row(4)[0], 5.0f);
    // Phi has 6 rows here, so column 1 starts at entry 6 and its row 4 is entry 10, which holds
    // 11. Read as row-major, the same place would hold 10.
    EXPECT_EQ(d->proxyModes().row(4)[1], 11.0f);
    // Rows 9v ... 9v + 8 of Psi are proxy v's gradient, row by row.
    EXPECT_EQ(d->gradientModes().numVertices(), 6);
    // Psi's 18 rows count as 6 vertices of 3 rows. Row 14 is element (1, 2) of the second proxy's
    // gradient, and in column 1 that is entry 18 + 14 = 32, filled with -32.
    EXPECT_EQ(d->gradientModes().row(9 + 5)[1], -(18.0f + 14.0f));
    EXPECT_NE(out.find("Loading distance field from"), std::string::npos);
    EXPECT_NE(out.find("Bounding box is: [(-1.000000,-1.000000,-1.000000), (1.000000,1.000000,1.000000)].\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("Num modes is: 2 .\n"), std::string::npos);
}

TEST(DistanceFieldDomainLoad, AFieldWithClosestPointsLoadsOnTheSecondAttempt) {
    TempDir dir;
    DomainSpec s;
    s.proxies = helixProxies(4);
    s.closestPoints = true;
    // The spec makes writeDomain use a negative kind marker and append three zeros per grid
    // vertex. A plain grid refuses such a file, so load succeeds only by going on to the
    // closest-point kind.
    const std::string path = writeDomain(dir, s);
    std::unique_ptr<DistanceFieldDomain> d;
    const std::string out = captureStdout([&] { d = DistanceFieldDomain::load(path.c_str()); });
    EXPECT_TRUE(d->hasClosestPoints());
    EXPECT_NE(out.find("The distance field contains closest point information.\n"), std::string::npos);
}

struct FailureCase {
    const char* name;
    void (*spoil)(const TempDir&, DomainSpec&);
    const char* message;  // regular expression
};

class DistanceFieldDomainFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(DistanceFieldDomainFailure, EndsWithItsMessageAndStatusOne) {
    TempDir dir;
    DomainSpec s;
    s.proxies = helixProxies(4);
    s.r = 3;
    GetParam().spoil(dir, s);
    const std::string path = writeDomain(dir, s);
    EXPECT_EXIT(
        {
            stdoutToStderr();
            DistanceFieldDomain::load(path.c_str());
        },
        testing::ExitedWithCode(1), GetParam().message);
}

// With four proxies, 15 rows of Phi make 5 proxies instead of 4. 13 rows still divide down to 4,
// so that case is caught only by comparing the row count itself with 12. For Psi, 27 rows at 9 per
// proxy make 3. A K of 0 is written to the file, unlike -1, and is refused rather than clamped.
INSTANTIATE_TEST_SUITE_P(
    Cases, DistanceFieldDomainFailure,
    testing::Values(
        FailureCase{"proxyModesWithThreeRowsTooMany", [](const TempDir&, DomainSpec& s) { s.proxyModeRows = 15; },
                    "Error: assertion 5 == 4 failed \\(0\\)"},
        FailureCase{"proxyModesWithOneRowTooMany", [](const TempDir&, DomainSpec& s) { s.proxyModeRows = 13; },
                    "Error: assertion 13 == 12 failed \\(0\\)"},
        FailureCase{"gradientModesWithOneColumnTooMany",
                    [](const TempDir&, DomainSpec& s) { s.gradientModeColumns = 4; },
                    "Error: assertion 4 == 3 failed \\(1\\)"},
        FailureCase{"gradientModesOfOneProxyTooFew", [](const TempDir&, DomainSpec& s) { s.gradientModeRows = 27; },
                    "Error: assertion 3 == 4 failed \\(2\\)"},
        FailureCase{"kOfZero", [](const TempDir&, DomainSpec& s) { s.K = 0; }, "K in .* is 0"},
        FailureCase{"noProxies", [](const TempDir&, DomainSpec& s) { s.proxies.clear(); }, "has no vertices"}),
    [](const auto& info) { return std::string(info.param.name); });

// All cases share one directory and one path. Each overwrites a file of the domain, and
// writeDomain restores the set before a different file is damaged, so that only one is bad at a
// time.
TEST(DistanceFieldDomainFailure, FilesThatCannotBeReadNameThemselves) {
    TempDir dir;
    DomainSpec s;
    s.proxies = helixProxies(4);
    const std::string path = writeDomain(dir, s);
    const auto load = [&] {
        stdoutToStderr();
        DistanceFieldDomain::load(path.c_str());
    };
    dir.write("domain.dist", "not a field");
    EXPECT_EXIT(load(), testing::ExitedWithCode(1), "Error loading the distance field from .*domain.dist");
    writeDomain(dir, s);
    dir.write("domain.proxy.obj", "v 1 2\nf 1 2 3\n");
    EXPECT_EXIT(load(), testing::ExitedWithCode(1), "Error loading .*domain.proxy.obj");
    // 1e39 is valid text but exceeds the largest float, about 3.4e38. The message counts vertices
    // from 1.
    dir.write("domain.proxy.obj", "v 0 1e39 0\n");
    EXPECT_EXIT(load(), testing::ExitedWithCode(1), "vertex 1 of .*domain.proxy.obj has a coordinate too large");
    writeDomain(dir, s);
    dir.write("domain.domain", "*distanceField\n" + dir.file("domain.dist") + "\n");
    EXPECT_EXIT(load(), testing::ExitedWithCode(1), "Error parsing file .*domain.domain");
}

TEST(DomainList, LoadsEveryDomainInOrder) {
    TempDir dir;
    DomainSpec s;
    s.proxies = helixProxies(4);
    const std::string first = writeDomain(dir, s, "a");
    s.proxies = helixProxies(7);
    const std::string second = writeDomain(dir, s, "b");
    // The list holds the number of domains, then one path per line. The different proxy counts, 4
    // and 7, show which domain ended up where.
    const std::string list = dir.write("domains", "2\n" + first + "\n" + second + "\n");
    std::vector<std::unique_ptr<DistanceFieldDomain>> domains;
    const std::string out = captureStdout([&] { domains = loadDomainList(list.c_str()); });
    ASSERT_EQ(domains.size(), 2u);
    EXPECT_EQ(domains[1]->numProxies(), 7);
    EXPECT_NE(out.find("=== Loading domain 1 from " + second + "...\n"), std::string::npos);
    EXPECT_NE(out.find("===\nNum domains is: 2 .\n"), std::string::npos);
}

TEST(DomainList, RefusesNoDomainsMissingPathsAndSpecialFiles) {
    TempDir dir;
    DomainSpec s;
    s.proxies = helixProxies(4);
    const std::string first = writeDomain(dir, s);
    const auto load = [](const std::string& path) {
        stdoutToStderr();
        loadDomainList(path.c_str());
    };
    EXPECT_EXIT(load(dir.write("none", "0\n")), testing::ExitedWithCode(1), "Error: num domains=0 \\.");
    // The count promises two paths and one follows. Domains are numbered from 0, so the missing
    // second path is reported as domain 1.
    EXPECT_EXIT(load(dir.write("short", "2\n" + first + "\n")), testing::ExitedWithCode(1),
                "Error reading the path of domain 1");
    EXPECT_EXIT(load(dir.path().string()), testing::ExitedWithCode(1), "not a regular file");
}

TEST(DeformableDistanceFieldConfig, ReadsItsKeysAndRefusesValuesOutOfRange) {
    TempDir dir;
    // A complete configuration. The out-of-range cases below append a second entry for a key
    // already present, so they rely on the appended value being examined too.
    const std::string good =
        "*modesFilename\nm\n*cubicPolynomialFilename\np\n*dampingMassCoef\n0.5\n*dampingStiffnessCoef\n0.01\n"
        "*deformableObjectCompliance\n2\n*baseFrequency\n12\n*renderOnGPU\n1\n*domainListFilename\nlist\n";
    DeformableDistanceFieldConfig c;
    const std::string path = dir.write("ddf.config", good);
    captureStdout([&] { readDeformableDistanceFieldConfig(path.c_str(), c); });
    EXPECT_STREQ(c.domainListFilename, "list");
    EXPECT_EQ(c.baseFrequency, 12.0f);
    EXPECT_EQ(c.renderOnGPU, 1);
    const auto read = [&](const std::string& text) {
        stdoutToStderr();
        DeformableDistanceFieldConfig config;
        readDeformableDistanceFieldConfig(dir.write("bad.config", text).c_str(), config);
    };
    EXPECT_EXIT(read("*modesFilename\nm\n"), testing::ExitedWithCode(1), "Error accessing/parsing file .*bad.config");
    // The pattern spans line breaks, so it demands both messages in this order: the specific
    // reason, then the general parsing error.
    EXPECT_EXIT(read(good + "*deformableObjectCompliance\n-1\n"), testing::ExitedWithCode(1),
                "deformableObjectCompliance is negative(.|\n)*Error accessing/parsing file");
    EXPECT_EXIT(read(good + "*baseFrequency\n0\n"), testing::ExitedWithCode(1), "baseFrequency is below 0.01");
}

}  // namespace
