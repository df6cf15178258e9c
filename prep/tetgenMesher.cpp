/*
 * Fills a closed surface with tetrahedra by running the external tetgen program and exchanging
 * files with it in the work folder. tetrahedralize writes the surface, runs the program, reads the
 * result back and tidies the mesh. Nodes have to be read before elements, because they settle the
 * first index and the vertex count that element corners are checked against. Each step reports an
 * empty string or a reason, and the first reason ends the sequence.
 */
#include "prep/tetgenMesher.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

#include "io/bytesRemaining.h"
#include "io/fileHandle.h"
#include "io/regularFile.h"

extern char** environ;

namespace {
// Seventeen significant digits bring every double back unchanged from text. Once a write fails, ok
// stays false and the later writes are skipped.
std::string writeOff(const std::string& path, const PolygonMesh& mesh) {
    FileHandle f(std::fopen(path.c_str(), "w"));
    if (!f) return "cannot open " + path + " for writing";
    bool ok = std::fprintf(f.get(), "OFF\n%d %d 0\n", mesh.numVertices(), mesh.numFaces()) > 0;
    for (int v = 0; v < mesh.numVertices(); ++v)
        ok = ok && std::fprintf(f.get(), "%.17g %.17g %.17g\n", mesh.vertex(v).x, mesh.vertex(v).y, mesh.vertex(v).z) > 0;
    for (int g = 0; g < mesh.numGroups(); ++g)
        for (const Face& face : mesh.group(g).faces) {
            ok = ok && std::fprintf(f.get(), "%zu", face.size()) > 0;
            for (const FaceVertex& c : face) ok = ok && std::fprintf(f.get(), " %d", c.positionIndex) > 0;
            ok = ok && std::fprintf(f.get(), "\n") > 0;
        }
    if (!ok || std::fflush(f.get()) != 0) return "cannot write " + path;
    return {};
}

// Runs the program with its arguments (no shell), its output into logPath.
std::string run(const std::vector<std::string>& arguments, const std::string& logPath) {
    // The pointers refer to the strings in arguments, which outlive the spawn call; the list must
    // end with a null pointer.
    std::vector<char*> argv;
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child performs these in order: standard output is opened on the log, then standard error
    // is made a copy of it. Reversed, errors would go to the parent's output instead.
    posix_spawn_file_actions_addopen(&actions, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid;
    // The program is looked up in PATH, and a failure comes back as the return value, not through
    // errno.
    int error = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) return "cannot run " + arguments[0] + " (is the tetgen package installed?)";
    int status = 0;
    // A program ended by a signal has no exit code and counts as failed too.
    if (waitpid(pid, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return arguments[0] + " failed; its output is in " + logPath;
    return {};
}

// Opens a regular file only: a device such as /dev/zero would be read for
// its first line without end. An empty string, or the reason.
std::string openRegular(const std::string& path, std::ifstream& in) {
    if (!isRegularFile(path.c_str())) return path + " is missing or not a regular file";
    in.open(path);
    return in ? std::string() : "cannot open " + path;
}

// The next line that is neither empty nor a comment, split into words.
bool nextRecord(std::ifstream& in, std::istringstream& record) {
    std::string line;
    while (std::getline(in, line)) {
        auto hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        // The previous parse may have left the stream in an end or failed state, in which every
        // further read would fail; str() alone does not reset that.
        record.clear();
        record.str(line);
        return true;
    }
    return false;
}

// A count announced by a header must fit the file: every record takes at
// least this many bytes.
constexpr long long kMinRecordBytes = 8;

// Opens the file a second time to learn its size, so the position of in stays where it is. A file
// of 800 bytes admits a count of at most 100.
bool countFits(std::ifstream& in, const std::string& path, long long count) {
    FileHandle f(std::fopen(path.c_str(), "rb"));
    long long size = f ? bytesRemaining(f.get()) : -1;
    return count >= 0 && size >= 0 && count <= size / kMinRecordBytes && in.good();
}
}  // namespace

std::string readTetgenNodes(const std::string& path, TetMesh& mesh, int& firstIndex) {
    std::ifstream in;
    if (std::string error = openRegular(path, in); !error.empty()) return error;
    std::istringstream record;
    long long count = -1;
    int dimension = 0;
    if (!nextRecord(in, record) || !(record >> count >> dimension) || dimension != 3 ||
        !countFits(in, path, count))
        return "malformed node header in " + path;
    mesh.vertices.clear();
    for (long long i = 0; i < count; ++i) {
        long long index;
        Vec3d p;
        if (!nextRecord(in, record) || !(record >> index >> p.x >> p.y >> p.z) || !std::isfinite(p.x) ||
            !std::isfinite(p.y) || !std::isfinite(p.z))
            return "malformed node " + std::to_string(i) + " in " + path;
        // The first node decides whether numbering starts at 1 or 0. Any other start, such as 5,
        // is taken as 0 and then refused by the order check below.
        if (i == 0) firstIndex = index == 1 ? 1 : 0;
        // Consecutive numbers let a node's position in the vector stand for its index.
        if (index != i + firstIndex) return "nodes out of order in " + path;
        mesh.vertices.push_back(p);
    }
    return {};
}

std::string readTetgenElements(const std::string& path, int firstIndex, TetMesh& mesh) {
    std::ifstream in;
    if (std::string error = openRegular(path, in); !error.empty()) return error;
    std::istringstream record;
    long long count = -1;
    int corners = 0;
    if (!nextRecord(in, record) || !(record >> count >> corners) || corners != 4 ||
        !countFits(in, path, count))
        return "malformed element header in " + path;
    mesh.tets.clear();
    for (long long i = 0; i < count; ++i) {
        long long index, c[4];
        if (!nextRecord(in, record) || !(record >> index >> c[0] >> c[1] >> c[2] >> c[3]))
            return "malformed element " + std::to_string(i) + " in " + path;
        std::array<int, 4> tet;
        for (int a = 0; a < 4; ++a) {
            // Checked as a 64-bit value before narrowing to int. With numbering from 1 and 4
            // vertices, corner 4 becomes 3 and passes, while 5 becomes 4 and is refused.
            long long v = c[a] - firstIndex;
            if (v < 0 || v >= mesh.numVertices()) return "element " + std::to_string(i) + " out of range in " + path;
            tet[a] = static_cast<int>(v);
        }
        mesh.tets.push_back(tet);
    }
    return {};
}

std::string tetrahedralize(const PolygonMesh& surface, const std::string& workFolder, double maxVolume,
                           bool keepSurface, TetMesh& out) {
    const std::string base = workFolder + "/surface";
    std::string error = writeOff(base + ".off", surface);
    if (!error.empty()) return error;
    char switches[64];
    // p: fill the surface; q: elements of bounded radius-edge ratio; a: size;
    // Y: no point added on the surface.
    const char* keep = keepSurface ? "Y" : "";
    // A limit of zero or less leaves the size switch out. A limit of 0.001 with the surface kept
    // gives -pq1.5a0.001YQ.
    if (maxVolume > 0)
        std::snprintf(switches, sizeof switches, "-pq1.5a%.9g%sQ", maxVolume, keep);
    else
        std::snprintf(switches, sizeof switches, "-pq1.5%sQ", keep);
    error = run({"tetgen", switches, base + ".off"}, workFolder + "/tetgen.log");
    if (!error.empty()) return error;
    int firstIndex = 0;
    // tetgen names its results after the input with .1 added.
    error = readTetgenNodes(base + ".1.node", out, firstIndex);
    if (error.empty()) error = readTetgenElements(base + ".1.ele", firstIndex, out);
    if (error.empty() && out.tets.empty()) error = "tetgen made no tetrahedra";
    if (!error.empty()) return error;
    // Relies on the corner range check done while reading. It comes before orientTets, whose
    // smallest accepted volume grows with the largest coordinate, so stray vertices cannot raise
    // that limit.
    removeUnusedVertices(out);
    return orientTets(out);
}
