#pragma once
// The scene folder hapticsim-prep writes, and the rule that it never
// destroys what it did not make. A scene is built in "DIR.partial-PID"
// beside the destination, carries a stamp file that lists every entry the
// tool made, and is renamed into place only when complete. An existing DIR
// is replaced only when its stamp lists everything in it.

#include <functional>
#include <string>
#include <vector>

// The stamp's file name inside a scene folder.
inline constexpr const char* kSceneStamp = ".hapticsim-scene";

// Checks the destination before any work: empty when it may be written,
// otherwise the reason, naming the path. Refused: a destination that is
// one of `inputs` or holds one, that exists and is not a folder, or a
// folder without the stamp or holding anything the stamp does not list.
std::string sceneFolderError(const std::string& out, const std::vector<std::string>& inputs);

// The work folder of this process for the destination: "DIR.partial-PID".
std::string workFolderFor(const std::string& out);

// Cleans up after a prep that was killed: removes "DIR.partial-PID" and
// "DIR.old-PID" folders whose process no longer exists and that carry the
// stamp; a moved-aside old scene is put back when DIR itself is missing.
void removeAbandonedSceneFolders(const std::string& out);

// Creates the (empty, stamped) work folder; empty or the error.
std::string createWorkFolder(const std::string& work);

// Renames `from` to `to`; false on failure. Replaceable in tests.
using RenameFunction = std::function<bool(const std::string& from, const std::string& to)>;
bool renamePath(const std::string& from, const std::string& to);

// Lists the work folder's entries in its stamp and moves it onto `out`,
// moving an older scene aside first and removing it after. When the final
// rename fails, the older scene is put back. Empty or the error.
std::string publishSceneFolder(const std::string& work, const std::string& out,
                               const RenameFunction& rename = renamePath);

// Removes a failed run's work folder, except tetgen's log, which the error
// message points to; the next run removes the rest.
void discardWorkFolder(const std::string& work);
