/*
 * Parses an MTL library into the model's material array and finds materials by name. Slot 0 is the
 * default material: it takes settings that precede the first new-material line, and lookups that
 * fail return it. Reading replaces the whole array, so material indices and any MaterialIndex must
 * be obtained after the last library is read.
 */
#include "graphics/glmReader.h"

#include "graphics/objLines.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {
[[noreturn]] void failAtLine(const std::string& path, int line) {
    std::fprintf(stderr, "glmReadMTL() failed: missing or non-finite number in %s, line %d.\n", path.c_str(), line);
    std::exit(1);
}

// Only the first three floats are written; the fourth keeps the value it had in GLMmaterial.
void readColour(const std::string& path, const ObjLine& line, float* rgba) {
    if (!readFiniteFloats(line.rest, 3, rgba)) failAtLine(path, line.number);
}
}  // namespace

void glmReadMTL(RenderModel& model, const std::string& name) {
    const std::string path = model.directory + "/" + name;
    std::vector<std::string> storage;
    std::vector<ObjLine> lines;
    if (!readObjLines(path, storage, lines)) {
        std::fprintf(stderr, "glmReadMTL() failed: can't open material file %s.\n", path.c_str());
        std::exit(1);
    }
    // This test must stay the same as the one that advances `current` below, or the index could
    // pass the end of the array. Two such lines give three materials, 0 to 2. Case matters: an Ns
    // line is not counted.
    const auto count = std::count_if(lines.begin(), lines.end(), [](const ObjLine& l) { return l.token[0] == 'n'; });
    model.materials.assign(static_cast<std::size_t>(count) + 1, GLMmaterial{});
    // Entries before the first new-material line change the default material.
    std::size_t current = 0;
    for (const ObjLine& line : lines) {
        const std::string_view t = line.token;
        GLMmaterial& m = model.materials[current];
        if (t[0] == 'K' && t.size() > 1 && t[1] == 'a') readColour(path, line, m.ambient);
        else if (t[0] == 'K' && t.size() > 1 && t[1] == 'd') readColour(path, line, m.diffuse);
        else if (t[0] == 'K' && t.size() > 1 && t[1] == 's') readColour(path, line, m.specular);
        else if (t[0] == 'N' && t.size() > 1 && t[1] == 's') {
            float shininess = 0.0f;
            // A shininess of 500 becomes 64; negative values end at 0 and values above 1000 at
            // 128.
            if (!readFiniteFloats(line.rest, 1, &shininess)) failAtLine(path, line.number);
            // MTL's 0 to 1000 onto OpenGL's 0 to 128, which GL refuses to leave.
            m.shininess = std::clamp(shininess * 0.128f, 0.0f, 128.0f);
        } else if (t[0] == 'm') {
            m.textureName = firstWord(line.rest);
        } else if (t[0] == 'n') {
            ++current;
            model.materials[current].name = firstWord(line.rest);
        }
    }
}

// emplace leaves an existing entry alone, so the first material of a repeated name keeps its
// index.
MaterialIndex::MaterialIndex(const RenderModel& model) {
    for (std::size_t i = 0; i < model.materials.size(); ++i)
        byName_.emplace(model.materials[i].name, static_cast<int>(i));
}

int MaterialIndex::find(const std::string& name) const {
    const auto entry = byName_.find(name);
    if (entry != byName_.end()) return entry->second;
    std::printf("glmFindMaterial():  can't find material \"%s\".\n", name.c_str());
    return 0;
}

// Builds a complete index for a single lookup; for many lookups keep one MaterialIndex, as
// secondPass does.
int glmFindMaterial(const RenderModel& model, const std::string& name) { return MaterialIndex(model).find(name); }
