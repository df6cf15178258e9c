/*
 * Guards, builds and replaces the output folder of a scene. A scene is prepared in a work folder
 * beside its destination and then swapped in by renames, so the destination is not filled piece by
 * piece. A stamp file in each folder lists its entries; it decides whether an existing folder may
 * be replaced and whether a leftover one may be removed. Process numbers in the temporary names
 * tell leftovers of dead runs from folders still in use.
 */
#include "prep/sceneFolder.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include <signal.h>
#include <unistd.h>

#include "io/outputFile.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kStampHeader = "hapticsim-prep scene";
constexpr const char* kTetgenLog = "tetgen.log";

// The entries a stamp lists, or false when the folder has no stamp of ours.
bool readStamp(const fs::path& folder, std::set<std::string>& entries) {
    std::ifstream in(folder / kSceneStamp);
    std::string line;
    if (!in || !std::getline(in, line) || line != kStampHeader) return false;
    while (std::getline(in, line))
        if (!line.empty()) entries.insert(line);
    return true;
}

// The header alone decides, so the empty stamp of an unfinished work folder counts too.
bool hasStamp(const fs::path& folder) {
    std::set<std::string> ignored;
    return readStamp(folder, ignored);
}

// Goes through AtomicOutputFile and succeeds only if each line was written and the commit went
// through.
std::string writeStamp(const fs::path& folder, const std::set<std::string>& entries) {
    const std::string path = (folder / kSceneStamp).string();
    AtomicOutputFile out(path);
    bool ok = out.file() && std::fprintf(out.file(), "%s\n", kStampHeader) > 0;
    for (const std::string& e : entries) ok = ok && std::fprintf(out.file(), "%s\n", e.c_str()) > 0;
    return ok && out.commit() ? std::string() : "cannot write " + path;
}

// Every entry under the folder, relative to it, the stamp left out.
std::set<std::string> entriesOf(const fs::path& folder) {
    std::set<std::string> entries;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        const std::string relative = it->path().lexically_relative(folder).string();
        if (relative != kSceneStamp) entries.insert(relative);
    }
    return entries;
}

// Both paths are made canonical first, so symbolic links and ".." cannot hide the relation. For
// the folder /a/out, /a/out/x gives "x" and is inside, /a/b gives "../b" and is not; the folder
// itself gives "." and counts as inside.
bool isInside(const std::string& path, const fs::path& folder) {
    std::error_code ec;
    const fs::path p = fs::weakly_canonical(fs::absolute(path, ec), ec);
    const fs::path f = fs::weakly_canonical(fs::absolute(folder, ec), ec);
    const std::string relative = p.lexically_relative(f).string();
    return !relative.empty() && relative != ".." && relative.rfind("../", 0) != 0;
}

// Signal 0 delivers nothing and only tests whether the process exists. Any error but ESRCH, such
// as a missing permission, counts as still running, and so does text that is not a positive
// number.
bool processIsGone(const std::string& pidText) {
    char* end = nullptr;
    const long pid = std::strtol(pidText.c_str(), &end, 10);
    if (end == pidText.c_str() || *end != '\0' || pid <= 0) return false;
    return kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

}  // namespace

std::string sceneFolderError(const std::string& out, const std::vector<std::string>& inputs) {
    for (const std::string& input : inputs) {
        if (input.empty()) continue;
        if (samePath(out, input)) return "the output " + out + " is the input " + input;
        if (isInside(input, out)) return "the output folder " + out + " holds the input " + input;
    }
    std::error_code ec;
    // The link itself is examined, not its target, so a symbolic link to a folder is refused below
    // as not being a directory.
    const fs::file_status status = fs::symlink_status(out, ec);
    if (!fs::exists(status)) return {};
    if (!fs::is_directory(status))
        return "the output " + out + " exists and is not a scene folder made by hapticsim-prep";
    std::set<std::string> made;
    if (!readStamp(out, made))
        return "the output folder " + out + " was not made by hapticsim-prep (it has no " + kSceneStamp + " stamp)";
    // One unlisted entry is enough to refuse, since publishing deletes the whole old folder.
    // Listed entries that have since disappeared do no harm.
    for (const std::string& entry : entriesOf(out))
        if (!made.count(entry))
            return "the output folder " + out + " holds " + entry + ", which hapticsim-prep did not make";
    return {};
}

// Being a sibling of the destination keeps the final rename within one parent folder.
std::string workFolderFor(const std::string& out) { return out + ".partial-" + std::to_string(getpid()); }

void removeAbandonedSceneFolders(const std::string& out) {
    const fs::path destination(out);
    const fs::path parent = destination.has_parent_path() ? destination.parent_path() : fs::path(".");
    const std::string name = destination.filename().string();
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(parent, ec)) {
        const std::string entryName = entry.path().filename().string();
        for (const std::string kind : {".partial-", ".old-"}) {
            const std::string prefix = name + kind;
            // For the output "scene", "scene.partial-123" is handled only if process 123 is gone
            // and the folder is stamped.
            if (entryName.rfind(prefix, 0) != 0 || !processIsGone(entryName.substr(prefix.size())) ||
                !entry.is_directory(ec) || !hasStamp(entry.path()))
                continue;
            std::error_code ignored;
            // An old folder without a destination means that the run ended between the two renames
            // of publishSceneFolder, so the previous scene is put back instead of deleted.
            if (kind == ".old-" && !fs::exists(destination, ignored))
                fs::rename(entry.path(), destination, ignored);
            else
                fs::remove_all(entry.path(), ignored);
        }
    }
}

std::string createWorkFolder(const std::string& work) {
    std::error_code ec;
    fs::remove_all(work, ec);
    // create_directories also returns false for a folder that already exists, so a leftover that
    // could not be removed is reported here.
    if (!fs::create_directories(work, ec)) return "cannot create " + work + ": " + ec.message();
    // Stamped from the start, so a killed run's folder is known as ours.
    return writeStamp(work, {});
}

bool renamePath(const std::string& from, const std::string& to) {
    std::error_code ec;
    fs::rename(from, to, ec);
    return !ec;
}

std::string publishSceneFolder(const std::string& work, const std::string& out, const RenameFunction& rename) {
    // The full list has to be in place before the swap: sceneFolderError compares the published
    // folder with it on the next run.
    if (std::string e = writeStamp(work, entriesOf(work)); !e.empty()) return e;
    const std::string old = out + ".old-" + std::to_string(getpid());
    std::error_code ec;
    const bool hadOld = fs::exists(fs::symlink_status(out, ec));
    if (hadOld && !rename(out, old)) return "cannot move the old " + out + " aside";
    if (!rename(work, out)) {
        // The old scene is moved back if the second rename fails; its temporary name is reported
        // only when that fails as well.
        if (hadOld && !rename(old, out)) return "cannot rename " + work + " to " + out + "; the old scene is in " + old;
        return "cannot rename " + work + " to " + out + "; the old scene is unchanged";
    }
    // The new scene is already in place, so a failed removal is not an error.
    if (hadOld) fs::remove_all(old, ec);
    return {};
}

// Deletes the work folder unless it holds the log, which is then kept for reading.
void discardWorkFolder(const std::string& work) {
    std::error_code ec;
    const fs::path log = fs::path(work) / kTetgenLog;
    if (!fs::exists(log, ec)) {
        fs::remove_all(work, ec);
        return;
    }
    // The stamp stays beside the log, so removeAbandonedSceneFolders can still recognise the
    // folder and remove it once this process has ended.
    for (const auto& entry : fs::directory_iterator(work, ec))
        if (entry.path() != log && entry.path().filename() != kSceneStamp) fs::remove_all(entry.path(), ec);
}
