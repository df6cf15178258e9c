// fuzz_seeds <folder>: writes the seed corpus of every fuzz target, small
// valid files, into <folder>/<target>/.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "io/matrixFile.h"

namespace {

namespace fs = std::filesystem;

// Collects the bytes of a binary seed in memory and writes them out in one go. The adders return
// the object itself, so a whole seed can be one chained expression on a temporary.
class Bytes {
public:
    // Copies the object bytes of v in the machine's own byte order, so T must be trivially
    // copyable. The argument's type sets the width: add(0.5) appends 8 bytes and add(0.5f) appends
    // 4, which is why the integers name their type.
    template <class T>
    Bytes& add(T v) {
        const auto* p = reinterpret_cast<const char*>(&v);
        data_.insert(data_.end(), p, p + sizeof v);
        return *this;
    }
    // The terminating zero is left out, so the text joins directly onto a leading selector byte.
    Bytes& text(const char* t) {
        data_.insert(data_.end(), t, t + std::strlen(t));
        return *this;
    }
    // The result of fclose is checked too, because buffered bytes may reach the disk only then. A
    // failure ends the program with status 1.
    void write(const fs::path& path) const {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (!f || std::fwrite(data_.data(), 1, data_.size(), f) != data_.size() || std::fclose(f) != 0) {
            std::fprintf(stderr, "Error: could not write %s.\n", path.c_str());
            std::exit(1);
        }
    }

private:
    std::vector<char> data_;
};

// fputs stops at the first zero byte, so content that may hold zeros has to go through Bytes
// instead. An empty text still makes an empty file.
void writeText(const fs::path& path, const char* text) {
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (!f || std::fputs(text, f) < 0 || std::fclose(f) != 0) {
        std::fprintf(stderr, "Error: could not write %s.\n", path.c_str());
        std::exit(1);
    }
}

// A folder that already exists is no error for create_directories, so a target can be asked for
// twice, as tetgenNodes is below, and a rerun can write over an old corpus.
fs::path folder(const fs::path& root, const char* target) {
    fs::create_directories(root / target);
    return root / target;
}

// The signed distance to a sphere of radius 0.5 about the origin, on a
// resolution^3 grid over [-1, 1]^3; doubles when `width` is 8. Written after
// the bytes already in `b`.
void addSphereField(Bytes& b, int resolution, bool closestPoints, int width) {
    const int precision = width == 8 ? 1 : -1;
    b.add<std::int32_t>(precision).add<std::int32_t>(closestPoints ? -1 : 1).add<std::int32_t>(resolution);
    // The box corners are doubles in either precision, so the header takes 3 * 4 + 6 * 8 = 60
    // bytes whatever the width.
    for (double v : {-1.0, -1.0, -1.0, 1.0, 1.0, 1.0}) b.add(v);
    std::vector<double> values, points;
    // The resolution counts cells, and the samples sit on their corners: resolution 4 gives 5 * 5
    // * 5 = 125 distances, with i varying fastest.
    const int n = resolution + 1;
    for (int k = 0; k < n; ++k)
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                const double p[3] = {-1.0 + 2.0 * i / resolution, -1.0 + 2.0 * j / resolution,
                                     -1.0 + 2.0 * k / resolution};
                const double r = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
                values.push_back(r - 0.5);
                for (double c : p) points.push_back(r > 0 ? 0.5 * c / r : (c == p[0] ? 0.5 : 0.0));
            }
    // The distances form one block and the closest points, three coordinates per node, a second
    // one after it. The computation stays in double and is narrowed here, at the write.
    for (double v : values) width == 8 ? (void)b.add(v) : (void)b.add(static_cast<float>(v));
    if (closestPoints)
        for (double v : points) width == 8 ? (void)b.add(v) : (void)b.add(static_cast<float>(v));
}

// The four fields of the seeds: each kind in each precision. Each is
// written to <dir>/<name> after the bytes `prefix` gives for it.
void writeFieldSeeds(const fs::path& dir, const std::function<Bytes()>& prefix, const std::string& namePrefix) {
    struct Field {
        const char* name;
        int resolution;
        bool closestPoints;
        int width;
    };
    // The number in a name is the resolution, while the last member is the bytes per value. Thus
    // plain-float-4 is 60 + 125 * 4 = 560 bytes, and closest-double-3 is 60 + 64 * 8 + 192 * 8 =
    // 2108.
    const Field fields[] = {{"plain-float-4", 4, false, 4},
                            {"plain-double-2", 2, false, 8},
                            {"closest-float-2", 2, true, 4},
                            {"closest-double-3", 3, true, 8}};
    for (const Field& f : fields) {
        // A new prefix is made for each file, so no field is appended to the one before it. With
        // the voxel map's single leading byte, plain-float-4 grows from 560 to 561 bytes.
        Bytes b = prefix();
        addSphereField(b, f.resolution, f.closestPoints, f.width);
        b.write(dir / (namePrefix + f.name));
    }
}

// A two-level tree over 3 points: the root on point 0, its children on
// points 0 and 1.
Bytes smallTree() {
    Bytes b;
    b.add<std::int32_t>(3).add<std::int32_t>(2).add<std::int32_t>(2).add(1.5);
    b.add<std::int32_t>(1).add<std::int32_t>(2).add<std::int32_t>(3);
    struct Node { int level, center; double radius; int parent; std::vector<int> children; };
    // Parents and children are positions in this array: the root lists 1 and 2, and both name 0 as
    // their parent. The root itself has parent -1. Reordering the nodes means renumbering these
    // links.
    const Node nodes[3] = {{0, 0, 1.0, -1, {1, 2}}, {1, 0, 0.25, 0, {}}, {1, 1, 0.5, 0, {}}};
    for (const Node& n : nodes) {
        // Values go out one by one, so no padding of Node reaches the file. A record is 40 bytes
        // plus 4 per child: 48 for the root, 40 for a leaf.
        b.add<std::int32_t>(n.level).add<std::int32_t>(n.center).add(n.radius).add(0.0).add(0.0);
        b.add<std::int32_t>(n.parent).add<std::int32_t>(static_cast<std::int32_t>(n.children.size()));
        for (int c : n.children) b.add<std::int32_t>(c);
    }
    return b;
}

void writeBinarySeeds(const fs::path& root) {
    const fs::path matrices = folder(root, "matrixFile");
    const float f6[6] = {1, 2, 3, 4, 5, 6};
    writeMatrixFloat((matrices / "float-3x2").c_str(), 3, 2, f6);
    // The same kind of file spelled out by hand: rows, columns, then the elements as doubles, 8 +
    // 2 * 8 = 24 bytes.
    Bytes().add<std::int32_t>(2).add<std::int32_t>(1).add(0.5).add(-2.0).write(matrices / "double-2x1");
    // With zero rows there are no elements, so the file is the 8-byte header alone.
    Bytes().add<std::int32_t>(0).add<std::int32_t>(4).write(matrices / "empty-0x4");

    const fs::path trajectories = folder(root, "trajectory");
    std::vector<float> frames(30 * 2, 0.0f);
    // Steps of 5 walk the diagonal of a 4 x 4 matrix: the ones land at 0, 5, 10 and 15 in each run
    // of 30 floats.
    for (int k = 0; k < 2; ++k)
        for (int d = 0; d < 4; ++d) frames[30 * k + 5 * d] = 1.0f;  // identity, then a recording's extra floats
    // 16 * 3 = 48 values fit within the 60 floats of the buffer; the recording below uses all 60.
    writeMatrixFloat((trajectories / "transforms-16x3").c_str(), 16, 3, frames.data());
    writeMatrixFloat((trajectories / "recording-30x2").c_str(), 30, 2, frames.data());

    writeFieldSeeds(folder(root, "distanceField"), [] { return Bytes(); }, "");
    // The voxel map target reads its bits per cell from the first byte.
    for (int choice = 0; choice < 3; ++choice)
        writeFieldSeeds(
            folder(root, "voxmap"),
            [choice] { return Bytes().add<std::uint8_t>(static_cast<std::uint8_t>(choice | (8 << 2))); },
            "bits" + std::to_string(choice) + "-field-");

    const fs::path trees = folder(root, "bdTree");
    smallTree().write(trees / "three-nodes");
    const fs::path radius = folder(root, "radiusCorrection");
    // Two coefficients for each of three nodes make six floats. The f suffixes matter, since a
    // plain 0.5 would be written as 8 bytes.
    Bytes().add<std::int32_t>(2).add<std::int32_t>(3).add(0.5f).add(0.0f).add(1.0f).add(0.25f).add(2.0f).add(0.0f)
        .write(radius / "r2-three-nodes");
    // With r = 0 there are 0 * 3 coefficients, so nothing follows the header.
    Bytes().add<std::int32_t>(0).add<std::int32_t>(3).write(radius / "rigid-three-nodes");

    // r = 2: 2 linear, 3 quadratic and 4 cubic terms per component.
    Bytes poly;
    poly.add<std::int32_t>(2).add<std::int32_t>(2).add<std::int32_t>(3).add<std::int32_t>(4);
    // Two components of 9 terms give 18 doubles, cycling through -1, -0.5, 0, 0.5 and 1.
    for (int i = 0; i < 2 * (2 + 3 + 4); ++i) poly.add(0.5 * (i % 5) - 1.0);
    poly.write(folder(root, "cubicPolynomial") / "r2");

    const fs::path readBuffers = folder(root, "readBuffer");
    writeMatrixFloat((readBuffers / "recording-30x2").c_str(), 30, 2, frames.data());
    writeMatrixFloat((readBuffers / "transforms-16x3").c_str(), 16, 3, frames.data());

    // 2 x 2 pixels, the header on one line or spread over several with a
    // comment.
    const fs::path images = folder(root, "ppm");
    // 2 * 2 pixels of 3 channels need 12 bytes. They must not be zero, because writeText would cut
    // the image off at the first one.
    const std::string pixels(12, '\x7f');
    writeText(images / "one-line", ("P6 2 2 255\n" + pixels).c_str());
    writeText(images / "comment", ("P6\n# made by hand\n2\n2\n255\n" + pixels).c_str());
}

// The option files among these seeds put a key, marked by an asterisk, on one line and its value
// on the next.
void writeTextSeeds(const fs::path& root) {
    const fs::path options = folder(root, "optionFile");
    writeText(options / "all-keys",
              "# every type\n*count\n3\n*scale\n0.5\n*stiffness\n1e3\n*name\nmodel.obj\n"
              "*optionalInt\n7\n*flag\ntrue\n*optionalName\n__none\n*unknownKey\nignored\n");
    writeText(options / "crlf", "*count\r\n1\r\n*scale\r\n2\r\n*stiffness\r\n3\r\n*name\r\nx y\r\n");

    writeText(folder(root, "simulatedDevice") / "settings",
              "*modelName\nPHANTOM Device\n*outputDOF\n6\n*trajectoryFile\n__none\n*fixedPositionX\n1.5\n"
              "*maxForce\n8.5\n*thermalTimeConstant\n20\n*ratedForce\n3\n*ratedTorque\n200\n"
              "*injectErrorAfterTicks\n-1\n");

    const fs::path objs = folder(root, "objMesh");
    // The last byte of an input chooses the build: signed (odd) or not, with
    // closest points (bit 1) or not; a comment line carries it.
    writeText(objs / "tetrahedron-signed",
              "# closed tetrahedron\nv 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\n"
              "f 1 3 2\nf 1 2 4\nf 1 4 3\nf 2 3 4\n#1");
    // The final '2' is 0x32: even, so unsigned, and with bit 1 set, so with closest points. No
    // newline may follow it, as the newline would become the last byte and make the choice.
    writeText(objs / "quad-unsigned",
              "mtllib none.mtl\ng plate\nusemtl steel\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvn 0 0 1\nvt 0 0\n"
              "f 1/1/1 2/1/1 3/1/1 4/1/1\n#2");
    // Negative indices count back from the latest vertex, so -3, -2 and -1 are vertices 1, 2 and 3
    // here. The second face names a normal that is defined only after it. The final '0' (0x30)
    // leaves both choices off.
    writeText(objs / "negative-indices", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf -3//  -2 -1\nf 1//1 2//1 3//1\nvn 0 0 1\n#0");

    writeText(folder(root, "mtl") / "two",
              "newmtl steel\nKa 0.1 0.1 0.1\nKd 0.5 0.6 0.7\nKs 1 1 1\nNs 50\nnewmtl wood\nKd 0.8 0.5 0.2\nillum 2\n");
    // The first Kd comes before any newmtl, so a reader meets a colour with no material named yet.
    writeText(folder(root, "glmMtl") / "two",
              "Kd 0.3 0.3 0.3\nnewmtl steel\nKa 0.1 0.1 0.1\nKd 0.5 0.6 0.7\nKs 1 1 1\nNs 50\n"
              "newmtl wood\nKd 0.8 0.5 0.2\nmap_Kd wood.ppm\n");

    // The target writes materials.mtl (steel and wood) beside each input.
    const fs::path renderObjs = folder(root, "glmObj");
    // The faces mix the v/vt/vn, v//vn and v/vt forms, and the last group uses a material that
    // materials.mtl does not define.
    writeText(renderObjs / "groups-materials",
              "mtllib materials.mtl\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvn 0 0 1\nvt 0 0\nvt 1 1\n"
              "g plate\nusemtl steel\nf 1/1/1 2/2/1 3/1/1 4/2/1\ng back\nusemtl wood\nf 1//1 3//1 2//1\n"
              "usemtl none\nf 1/2 4/1 3/2\n");
    writeText(renderObjs / "triangle-crlf", "v 0 0 0\r\nv 1 0 0\r\nv 0 1 0\r\nf 1 2 3\r\n");

    writeText(folder(root, "lighting") / "two-lights",
              "*globalAmbientIntensity\n0.2\n*localViewer\ntrue\n*lightEnabled_0\ntrue\n*position_0_X\n1\n"
              "*position_0_DIR\n0\n*lightIntensity_0\n0.8\n*lightEnabled_3\ntrue\n*position_3_Z\n-2.5\n"
              "*enableSpecularTerm\nfalse\n");

    // The last normal is oblique but still of unit length: 0.36 + 0.64 = 1.
    writeText(folder(root, "pointShellNormals") / "four", "4\n0 0 1\n0 1 0\n1 0 0\n-0.6 0.8 0\n");

    const fs::path neighbors = folder(root, "soundNearestNeighbors");
    // The target's sound mesh has five vertices, so 4 is the highest valid entry; 2 appears twice
    // because points may share a vertex.
    writeText(neighbors / "four", "Num entries: 4\n0\n4\n2\n2\n");
    // The count stays at 4 so that reading gets as far as the entries: one that is no number, one
    // below the range, and a fifth line beyond the count.
    writeText(neighbors / "bad-lines-crlf", "Num entries: 4\r\n1\r\nx\r\n-3\r\n3\r\n7\r\n");

    // Appended to the small scene's configuration: other files under its
    // keys, other modes and switches.
    const fs::path scene = folder(root, "scene");
    writeText(scene / "as-is", "");
    writeText(scene / "rigid", "*rigidSimulation\n1\n*enableDeformations\n0\n");
    // File names are relative to the scene copy, which the target makes its working folder. This
    // seed and the next three give a key a file of another kind.
    writeText(scene / "field-is-modes", "*distanceFieldFilename\npointShell.U\n");
    writeText(scene / "tree-is-field", "*nestedPointTreeFilename\ntool.dist\n");
    writeText(scene / "modes-of-sound", "*modesFilename\nsound.modes\n");
    writeText(scene / "shell-is-tool", "*deformablePointShellFilename\ntool.obj\n");
    writeText(scene / "no-normals", "*pointShellNormalsFilename\n__none\n*pointShellNormalCorrectionFilename\n__none\n");
    writeText(scene / "budget-one", "*maxNumProcessedNodes\n1\n*maxNumProcessedNodesLowRatio\n1\n*enableNestedTree\n0\n");

    // The first byte picks the file of the set-up the rest replaces.
    const fs::path sound = folder(root, "soundSetUp");
    Bytes().add<std::uint8_t>(0).text("*desiredLowestFrequency\n-5\n*decayTimeScaling\n0.5\n").write(sound / "config");
    // Byte 2 selects the nearest neighbours. The final 9 lies outside the mesh's vertices 0 to 4.
    Bytes().add<std::uint8_t>(2).text("Num entries: 4\n3\n3\n3\n9\n").write(sound / "neighbors");
    // Byte 5 selects the decay times: a 2 x 1 matrix, the right shape for two modes, with a
    // negative first time.
    Bytes().add<std::uint8_t>(5).add<std::int32_t>(2).add<std::int32_t>(1).add(-1.0).add(0.5).write(sound / "decay-times");

    // The first byte picks the file the rest spoils: domain file, field,
    // proxy shell, displacement modes, gradient modes.
    const fs::path domain = folder(root, "distanceFieldDomain");
    // The appended *K overrides the valid 3 and asks for 7 where the shell has 4 proxies.
    Bytes().add<std::uint8_t>(0).text("*K\n7\n").write(domain / "k-past-proxies");
    Bytes().add<std::uint8_t>(2).text("v 0 0 0\nv 1 0 0\nv 0 1 0\n").write(domain / "three-proxies");
    // Four proxies need 3 * 4 = 12 rows, so 13 is one too many; no elements follow the header.
    Bytes().add<std::uint8_t>(3).add<std::int32_t>(13).add<std::int32_t>(2).write(domain / "modes-rows-off");
    // 36 = 9 * 4 rows are right here, but the valid set has 2 modes, not 3 columns.
    Bytes().add<std::uint8_t>(4).add<std::int32_t>(36).add<std::int32_t>(3).write(domain / "gradient-columns-off");
    // Even first byte: appended to the configuration; odd: the domain list,
    // "@" standing for the valid domain file.
    const fs::path ddf = folder(root, "deformableDistanceFieldConfig");
    Bytes().add<std::uint8_t>(0).text("*baseFrequency\n0.5\n*renderOnGPU\n1\n").write(ddf / "config");
    // Both entries become the path of the same valid domain file, so one domain is listed twice.
    Bytes().add<std::uint8_t>(1).text("2\n@\n@\n").write(ddf / "two-domains");
    Bytes().add<std::uint8_t>(1).text("0\n").write(ddf / "no-domains");

    writeText(folder(root, "tetgenNodes") / "one-based",
              "# made by hand\n4 3 0 0\n1 0 0 0\n2 1 0 0\n3 0 1 0\n4 0 0 1.5e-1\n");
    // The header announces one attribute and one boundary marker, so each row holds an index,
    // three coordinates, the 7 and a marker.
    writeText(folder(root, "tetgenNodes") / "zero-based", "3  3  1  1\n0 0 0 0 7 1\n1 1 0 0 7 0\n2 0 1 0 7 1\n");
    // The first byte is the nodes' first index: '1' (odd) or '0'.
    writeText(folder(root, "tetgenElements") / "one-based", "12 4 0\n1 1 2 3 4\n2 2 3 4 5  # last\n");
    // The leading '0' is the selector byte, so the element file itself starts with "1 4 1": one
    // tetrahedron of 4 nodes with one attribute, here -1.
    writeText(folder(root, "tetgenElements") / "zero-based", "01 4 1\n0 0 1 2 4 -1\n");
}

}  // namespace

// A wrong argument count returns 2, while a seed that cannot be written ends the program with
// status 1 inside the helpers.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "Usage: fuzz_seeds <folder>\n");
        return 2;
    }
    writeBinarySeeds(argv[1]);
    writeTextSeeds(argv[1]);
    return 0;
}
