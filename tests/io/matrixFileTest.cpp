/*
 * Reads and writes matrix files and checks values, return codes and the exact text printed. The
 * format is two int32 counts, rows then columns, followed by the elements column by column;
 * matrixBytes builds it by hand so that a header can disagree with its data. The plain readers and
 * the writer return 0 or 1 and print to stdout, which captureStdout collects. The OrExit forms end
 * the process, so they run in death tests, with stdout sent to stderr where gtest looks for the
 * message. The last test covers the transpose from column-major to row-major order.
 */
#include "io/matrixFile.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include <sys/resource.h>

#include "io/fatalErrors.h"
#include "support/captureStdout.h"
#include "support/tempDir.h"

namespace {

// A matrix file from a header and raw element bytes.
std::string matrixBytes(std::int32_t m, std::int32_t n, const void* elements, std::size_t bytes) {
    std::string s(8 + bytes, '\0');
    std::memcpy(s.data(), &m, 4);
    std::memcpy(s.data() + 4, &n, 4);
    // Callers may pass a null pointer with no bytes, and memcpy must not be given null even for a
    // length of zero.
    if (bytes) std::memcpy(s.data() + 8, elements, bytes);
    return s;
}

TEST(MatrixFile, FloatsRoundTripInColumnMajorOrder) {
    TempDir dir;
    const float values[6] = {1, 2, 3, 4, 5, 6};
    std::string path = dir.file("u.bin");
    ASSERT_EQ(writeMatrixFloat(path.c_str(), 3, 2, values), 0);
    int m = 0, n = 0;
    std::vector<float> read;
    ASSERT_EQ(readMatrixFloat(path.c_str(), m, n, read), 0);
    EXPECT_EQ(m, 3);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(read, std::vector<float>(values, values + 6));
}

TEST(MatrixFile, DoublesAndEmptyMatrices) {
    TempDir dir;
    const double values[2] = {0.25, -7.5};
    std::string path = dir.write("d.bin", matrixBytes(1, 2, values, sizeof values));
    int m = 0, n = 0;
    std::vector<double> read;
    ASSERT_EQ(readMatrixDouble(path.c_str(), m, n, read), 0);
    EXPECT_EQ(read, std::vector<double>(values, values + 2));

    // Either count may be zero. The file is then a bare header, the writer accepts null elements,
    // and both counts still come back as written.
    for (auto [rows, cols] : {std::pair{0, 5}, std::pair{4, 0}}) {
        std::string empty = dir.file("empty.bin");
        ASSERT_EQ(writeMatrixFloat(empty.c_str(), rows, cols, nullptr), 0);
        // Starts with one element, so an empty vector afterwards shows that the reader cleared it.
        std::vector<float> f{1.0f};
        ASSERT_EQ(readMatrixFloat(empty.c_str(), m, n, f), 0);
        EXPECT_EQ(m, rows);
        EXPECT_EQ(n, cols);
        EXPECT_TRUE(f.empty());
    }
}

TEST(MatrixFile, BadFilesAreRefusedBeforeAnythingIsAllocated) {
    TempDir dir;
    const float six[6] = {1, 2, 3, 4, 5, 6};
    struct Case {
        const char* what;
        std::string bytes;
        bool asDouble;
    };
    // A 3 x 2 matrix needs 24 bytes as floats and 48 as doubles; 20 bytes fit neither, so the
    // general read error is expected and not the one about precision. In the huge header, rows *
    // columns * 8 is close to 2^65 and overflows 64 bits, so a size computed without care could
    // wrap to something small and pass.
    const Case cases[] = {
        {"short header", std::string("\3\0\0", 3), false},
        {"one float short", matrixBytes(3, 2, six, 20), false},
        {"floats read as doubles, one short", matrixBytes(3, 2, six, 20), true},
        {"negative rows", matrixBytes(-3, 2, six, 24), false},
        {"negative columns", matrixBytes(3, -2, six, 24), false},
        {"huge header", matrixBytes(0x7fffffff, 0x7fffffff, six, 24), true},
    };
    for (const Case& c : cases) {
        std::string path = dir.write("bad.bin", c.bytes);
        // Marker values: a refused read must leave the caller's row count as it was.
        int m = 11, n = 12;
        int result = 0;
        std::vector<double> d;
        std::vector<float> f;
        std::string out = captureStdout([&] {
            result = c.asDouble ? readMatrixDouble(path.c_str(), m, n, d) : readMatrixFloat(path.c_str(), m, n, f);
        });
        EXPECT_EQ(result, 1) << c.what;
        EXPECT_EQ(out, "Error reading the matrix from disk file: " + path + ".\n") << c.what;
        EXPECT_TRUE(d.empty() && f.empty()) << c.what;
        EXPECT_EQ(m, 11) << c.what;
    }
}

// The file does not say its element width: a size that is exactly the
// other width's is a file of the other precision, which would read as
// garbage; other trailing bytes are allowed, with a warning.
TEST(MatrixFile, AFileOfTheOtherPrecisionIsRefusedAndTrailingBytesWarned) {
    TempDir dir;
    const float six[6] = {1, 2, 3, 4, 5, 6};
    const double sixDoubles[6] = {1, 2, 3, 4, 5, 6};
    struct Case {
        const char* what;
        std::string bytes;
        bool asDouble;
        int result;
        const char* message;  // after the path
    };
    // The data are 3 x 2, so 24 bytes mean floats and 48 mean doubles. Twice the expected size is
    // thus an error and not trailing data, while 27 bytes match neither width and leave 3 over,
    // which is only a warning. Those 27 bytes are cut from the doubles; only the number of
    // elements read is checked, not their values.
    const Case cases[] = {
        {"floats read as doubles", matrixBytes(3, 2, six, 24), true, 1, " holds 3 x 2 floats, not doubles.\n"},
        {"doubles read as floats", matrixBytes(3, 2, sixDoubles, 48), false, 1, " holds 3 x 2 doubles, not floats.\n"},
        {"three trailing bytes", matrixBytes(3, 2, sixDoubles, 27), false, 0,
         " has 3 bytes after its 3 x 2 elements; they are ignored.\n"},
        {"exact floats", matrixBytes(3, 2, six, 24), false, 0, nullptr},
    };
    for (const Case& c : cases) {
        const std::string path = dir.write("m.bin", c.bytes);
        // Starts at -1, which no case expects, so a result that was never assigned can't pass.
        int m = 0, n = 0, result = -1;
        std::vector<double> d;
        std::vector<float> f;
        const std::string out = captureStdout([&] {
            result = c.asDouble ? readMatrixDouble(path.c_str(), m, n, d) : readMatrixFloat(path.c_str(), m, n, f);
        });
        EXPECT_EQ(result, c.result) << c.what;
        // No message means that nothing at all may be printed; otherwise the result decides
        // between the error and the warning prefix.
        const std::string expected =
            c.message == nullptr ? "" : (c.result ? "Error: matrix file " : "Warning: matrix file ") + path + c.message;
        EXPECT_EQ(out, expected) << c.what;
        EXPECT_EQ(f.size(), c.result == 0 ? 6u : 0u) << c.what;
    }
}

// A non-finite element (in either width, or a double too large for the
// float it would become elsewhere) is named by its place and refused.
TEST(MatrixFile, NonFiniteElementsAreRefusedWithTheirPlace) {
    TempDir dir;
    // Elements are stored by column, and the message counts from 0: index 4 with 3 rows is row 4 %
    // 3 = 1, column 4 / 3 = 1.
    const float nanAt21[6] = {1, 2, 3, 4, std::numeric_limits<float>::quiet_NaN(), 6};
    // With 2 rows and 1 column, index 1 is row 1, column 0. Negative infinity is refused just as
    // NaN is.
    const double infAt10[2] = {0.0, -std::numeric_limits<double>::infinity()};
    const std::string floats = dir.write("f.bin", matrixBytes(3, 2, nanAt21, sizeof nanAt21));
    const std::string doubles = dir.write("d.bin", matrixBytes(2, 1, infAt10, sizeof infAt10));
    int m = 11, n = 12;
    std::vector<float> f;
    std::vector<double> d;
    std::string out = captureStdout([&] { EXPECT_EQ(readMatrixFloat(floats.c_str(), m, n, f), 1); });
    EXPECT_EQ(out, "Error: matrix file " + floats + " holds a value that is not finite at row 1, column 1.\n");
    out = captureStdout([&] { EXPECT_EQ(readMatrixDouble(doubles.c_str(), m, n, d), 1); });
    EXPECT_EQ(out, "Error: matrix file " + doubles + " holds a value that is not finite at row 1, column 0.\n");
    EXPECT_TRUE(f.empty() && d.empty());
    EXPECT_EQ(m, 11);
}

TEST(MatrixFile, PathsThatAreNotRegularFilesAreRefused) {
    TempDir dir;
    // /dev/zero would supply bytes without end, and a directory holds no matrix. Both are turned
    // away for the kind of file they are, with a message of its own.
    for (const std::string& path : {dir.path().string(), std::string("/dev/zero")}) {
        int m, n;
        std::vector<float> f;
        std::string out = captureStdout([&] { EXPECT_EQ(readMatrixFloat(path.c_str(), m, n, f), 1); });
        EXPECT_EQ(out, "Error: " + path + " is not a regular file.\n");
    }
}

TEST(MatrixFile, OpenFailures) {
    int m, n;
    std::vector<float> f;
    std::string out = captureStdout([&] { EXPECT_EQ(readMatrixFloat("/nonexistent/u", m, n, f), 1); });
    EXPECT_EQ(out, "Can't open input matrix file: /nonexistent/u.\n");
    const float one = 1;
    // The directory doesn't exist, so the writer can't create the file; it reports this and
    // returns 1, leaving the process running.
    out = captureStdout([&] { EXPECT_EQ(writeMatrixFloat("/nonexistent/u", 1, 1, &one), 1); });
    EXPECT_EQ(out, "Can't open output file: /nonexistent/u.\n");
}

TEST(MatrixFile, WriterReportsWhatItCannotWrite) {
    TempDir dir;
    const float values[6] = {1, 2, 3, 4, 5, 6};
    struct Case {
        const char* what;
        std::string path;
        int m, n;
        const char* message;
    };
    // Negative counts are reported as a failure of the header. /dev/full can be opened, but
    // writing to it fails for lack of space, which brings the test to the error for the elements.
    const Case cases[] = {
        {"negative rows", dir.file("neg.bin"), -1, 3, "Error writing the matrix header to disk file: "},
        {"negative columns", dir.file("neg.bin"), 2, -3, "Error writing the matrix header to disk file: "},
        {"device full", "/dev/full", 3, 2, "Error writing the matrix to disk file: "},
    };
    for (const Case& c : cases) {
        int result = 0;
        std::string out = captureStdout([&] { result = writeMatrixFloat(c.path.c_str(), c.m, c.n, values); });
        EXPECT_EQ(result, 1) << c.what;
        EXPECT_EQ(out, c.message + c.path + ".\n") << c.what;
    }
}

// A write that fails half-way (here a file-size limit standing in for a
// full disk) must leave the older file of that name whole, and nothing else.
TEST(MatrixFileDeathTest, AFailedWriteLeavesTheOldFileWhole) {
    TempDir dir;
    const std::string path = dir.file("recording.matrix");
    const float old[2] = {7, 8};
    ASSERT_EQ(writeMatrixFloat(path.c_str(), 1, 2, old), 0);
    // Runs only in the death test's child, so neither the signal setting nor the limit affects the
    // tests that follow.
    const auto writeBeyondTheLimit = [&] {
        // Going over the file-size limit raises this signal, which ends the process by default.
        // Ignored, it lets the write fail with an error that the writer can handle.
        std::signal(SIGXFSZ, SIG_IGN);
        // The limit is 4096 bytes, while the matrix below takes 8 + 4 * 100000 = 400008, so the
        // write fails after part of it could have gone out.
        const rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        const std::vector<float> big(100000, 1.0f);
        // Exit code 3 says that the writer reported the failure, 4 that it claimed success, so the
        // parent can tell the two apart.
        std::_Exit(writeMatrixFloat(path.c_str(), 1000, 100, big.data()) == 1 ? 3 : 4);
    };
    EXPECT_EXIT(writeBeyondTheLimit(), testing::ExitedWithCode(3), "");
    int m = 0, n = 0;
    std::vector<float> read;
    ASSERT_EQ(readMatrixFloat(path.c_str(), m, n, read), 0);
    EXPECT_EQ(read, std::vector<float>(old, old + 2));
    // The directory holds the old recording alone: a partly written file under another name would
    // be counted here.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 1);
}

TEST(MatrixFileDeathTest, FatalFormsPrintAndEndTheProcess) {
    int m, n;
    std::vector<float> f;
    std::vector<double> d;
    struct Case {
        const char* what;
        std::function<void()> call;
        int status;
        const char* message;
    };
    // The patterns between ^ and $ cover the whole output, so any extra text fails them. The write
    // case passes null elements, which is allowed for a 0 x 0 matrix, and fails on opening the
    // path. The third argument of the assertion is the number shown in brackets.
    const Case cases[] = {
        {"read floats", [&] { readMatrixFloatOrExit("/nonexistent/u", m, n, f); }, 1,
         "Can't open input matrix file: /nonexistent/u\\."},
        {"read doubles", [&] { readMatrixDoubleOrExit("/nonexistent/u", m, n, d); }, 1, "/nonexistent/u"},
        {"write", [&] { writeMatrixFloatOrExit("/nonexistent/u", 0, 0, nullptr); }, 1, "Can't open output file"},
        {"assertion", [] { assertEqualOrExit(6, 7, 21); }, 1, "^Error: assertion 6 == 7 failed \\(21\\)\\.\n$"},
        {"message", [] { exitWithMessage("bad file", 3); }, 3, "^bad file\n$"},
        {"message, default status", [] { exitWithMessage("bad file"); }, 1, "^bad file\n$"},
        {"open", [] { openFileOrExit("/nonexistent/file", "rb"); }, 1,
         "^Error: could not open file /nonexistent/file\\.\n$"},
    };
    for (const Case& c : cases) {
        EXPECT_EXIT(
            {
                stdoutToStderr();
                c.call();
            },
            testing::ExitedWithCode(c.status), c.message)
            << c.what;
    }
    // Getting past this call is the check: were it to exit, the test program would end here.
    assertEqualOrExit(6, 6, 21);  // equal values: returns
}

TEST(Transpose, ColumnToRowMajor) {
    struct Case {
        int m, n;
    };
    // The transpose works within the one array. The shapes include square ones, single rows and
    // columns, whose order doesn't change, uneven ones where elements move to a place of another
    // row length, and an empty one.
    for (Case c : {Case{2, 3}, Case{3, 2}, Case{1, 5}, Case{5, 1}, Case{3, 3}, Case{6, 6}, Case{4, 7}, Case{0, 3}}) {
        std::vector<float> p(c.m * c.n), expected(c.m * c.n);
        for (int i = 0; i < c.m; ++i)
            for (int j = 0; j < c.n; ++j) {
                // The value spells its place, row 2 and column 1 giving 21, and is unique because
                // no shape has more than 7 columns. In the 2 x 3 case the element 10 moves from
                // index 0 * 2 + 1 = 1 to index 1 * 3 + 0 = 3.
                p[j * c.m + i] = static_cast<float>(10 * i + j);
                expected[i * c.n + j] = static_cast<float>(10 * i + j);
            }
        transposeColumnToRowMajor(c.m, c.n, p.data());
        EXPECT_EQ(p, expected) << c.m << "x" << c.n;
    }
}

}  // namespace
