// The scene folder's last steps: replacing an older scene, putting it back
// when the final rename fails, and what a failed run leaves behind.

#include "prep/sceneFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

#include "support/tempDir.h"

namespace {

namespace fs = std::filesystem;

std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class SceneFolder : public testing::Test {
protected:
    void SetUp() override {
        out_ = dir_.file("scene");
        const std::string first = dir_.file("first");
        ASSERT_EQ(createWorkFolder(first), "");
        dir_.write("first/scene.config", "old");
        ASSERT_EQ(publishSceneFolder(first, out_), "");
        work_ = workFolderFor(out_);
        ASSERT_EQ(createWorkFolder(work_), "");
        std::ofstream(work_ + "/scene.config") << "new";
    }
    TempDir dir_;
    std::string out_, work_;
};

TEST_F(SceneFolder, ANewSceneReplacesAnOldOneItMade) {
    ASSERT_EQ(sceneFolderError(out_, {}), "");
    ASSERT_EQ(publishSceneFolder(work_, out_), "");
    EXPECT_EQ(fileText(out_ + "/scene.config"), "new");
    EXPECT_EQ(fileText(out_ + "/.hapticsim-scene"), "hapticsim-prep scene\nscene.config\n");
    for (const auto& entry : fs::directory_iterator(dir_.path()))
        EXPECT_EQ(entry.path(), out_) << "left behind: " << entry.path();
}

// The old scene has been moved aside when the final rename fails: it must
// come back, whole, and the new one stay where it was made.
TEST_F(SceneFolder, TheOldSceneIsRestoredWhenTheFinalRenameFails) {
    int calls = 0;
    const RenameFunction failingFinalRename = [&](const std::string& from, const std::string& to) {
        ++calls;
        return from == work_ ? false : renamePath(from, to);
    };
    const std::string error = publishSceneFolder(work_, out_, failingFinalRename);
    EXPECT_EQ(error, "cannot rename " + work_ + " to " + out_ + "; the old scene is unchanged");
    EXPECT_EQ(calls, 3);  // aside, the failed final rename, back
    EXPECT_EQ(fileText(out_ + "/scene.config"), "old");
    EXPECT_EQ(fileText(work_ + "/scene.config"), "new");
    EXPECT_FALSE(fs::exists(out_ + ".old-" + std::to_string(getpid())));
}

// The error message of a failed tetgen run names its log in the work
// folder; the rest of the failed run goes, the log stays.
TEST_F(SceneFolder, AFailedRunKeepsOnlyTetgensLog) {
    std::ofstream(work_ + "/tetgen.log") << "tetgen said why";
    std::ofstream(work_ + "/surface.off") << "OFF";
    discardWorkFolder(work_);
    EXPECT_EQ(fileText(work_ + "/tetgen.log"), "tetgen said why");
    EXPECT_FALSE(fs::exists(work_ + "/surface.off"));
    EXPECT_FALSE(fs::exists(work_ + "/scene.config"));
    fs::remove(work_ + "/tetgen.log");
    std::ofstream(work_ + "/surface.off") << "OFF";
    discardWorkFolder(work_);
    EXPECT_FALSE(fs::exists(work_));
}

}  // namespace
