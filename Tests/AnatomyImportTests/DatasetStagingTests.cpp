/*
 * Exercises DatasetStaging, which fills a hidden ".<id>.incoming" folder under the datasets
 * directory and installs it as the dataset's folder only on commit(). Each test runs in the
 * FreshDataFolder fixture. The tests cover a first install followed by a replacement, an import
 * dropped without commit, and a ".<id>.previous" folder left by an interrupted swap. That folder
 * is returned to its place only when an empty folder stands there.
 */
#include "AnatomyImport/Internal/DatasetStaging.h"

#include "FreshDataFolder.h"
#include "TemporaryFolder.h"

#include "AnatomyCore/Storage/AppPaths.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <tuple>

using namespace morvena;
using namespace morvena::test;
namespace fs = std::filesystem;

namespace {

// Names are sorted so that comparisons do not depend on directory order. The error_code overload
// turns a missing folder into an empty list instead of an exception.
std::vector<std::string> entriesOf(const fs::path& folder)
{
    std::vector<std::string> entries;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(folder, ignored))
        entries.push_back(entry.path().filename().string());
    std::ranges::sort(entries);
    return entries;
}

using DatasetStagingTest = FreshDataFolder;

} // namespace

TEST_F(DatasetStagingTest, commitInstallsAFirstDatasetAndReplacesALaterOne)
{
    const auto installed = AppPaths::datasetDirectory("primo");
    {
        DatasetStaging staging("primo");
        EXPECT_EQ(staging.installedFolder(), installed);
        EXPECT_EQ(staging.folder(), AppPaths::datasetsDirectory() / ".primo.incoming");
        EXPECT_TRUE(entriesOf(staging.folder()).empty());
        writeFile(staging.folder() / "manifest.json", "uno");
        staging.commit({});
        staging.commit({}); // once is enough: a second call must not swap back
    }
    EXPECT_EQ(readFile(installed / "manifest.json"), "uno");
    {
        DatasetStaging staging("primo");
        writeFile(staging.folder() / "manifest.json", "due");
        staging.commit({});
    }
    EXPECT_EQ(readFile(installed / "manifest.json"), "due");
    // After a replacement, neither the staging folder nor the replaced dataset remains beside
    // "primo".
    EXPECT_EQ(entriesOf(AppPaths::datasetsDirectory()), std::vector<std::string> {"primo"});
}

TEST_F(DatasetStagingTest, withoutCommitTheInstalledDatasetStaysAndNothingIsLeft)
{
    const auto installed = AppPaths::datasetDirectory("secondo");
    writeFile(installed / "manifest.json", "installato");
    // What a crashed import left behind is cleared first.
    writeFile(AppPaths::datasetsDirectory() / ".secondo.incoming" / "vecchio", "x");
    {
        DatasetStaging staging("secondo");
        // The staging folder starts empty, so the stale "vecchio" file has been cleared by the
        // constructor.
        EXPECT_TRUE(entriesOf(staging.folder()).empty());
        writeFile(staging.folder() / "manifest.json", "a metà");
    }
    // Leaving the scope without commit() must not touch the installed dataset.
    EXPECT_EQ(readFile(installed / "manifest.json"), "installato");
    // The uncommitted staging folder is gone as well.
    EXPECT_EQ(entriesOf(AppPaths::datasetsDirectory()), std::vector<std::string> {"secondo"});
    // An id that would climb out of the datasets directory is refused before any folder is made.
    EXPECT_THROW(DatasetStaging("../fuori"), AppPaths::InvalidDatasetID);
}

// A kill between the renames of a swap leaves the dataset set aside. What has
// taken its place since goes only while it is an empty folder; anything else
// refuses the import, naming both places, and nothing is removed.
TEST_F(DatasetStagingTest, aDatasetSetAsideReturnsWhereOnlyAnEmptyFolderTookItsPlace)
{
    const auto datasets = AppPaths::datasetsDirectory();
    fs::create_directories(datasets / "altrove");
    // Each case gives an id, what to leave at the install path, and whether the set-aside dataset
    // is expected to move back.
    const std::tuple<std::string, std::function<void(const fs::path&)>, bool> cases[] = {
        {"cartella-vuota", [](auto& into) { fs::create_directory(into); }, true},
        {"collegamento", [&](auto& into) { fs::create_directory_symlink(datasets / "altrove", into); },
            false},
        {"file", [](auto& into) { writeFile(into, "x"); }, false},
        {"senza-database", [](auto& into) { writeFile(into / "manifest.json", "{}"); }, false},
    };
    for (const auto& [id, leave, putBack] : cases) {
        SCOPED_TRACE(id);
        const auto into = datasets / id;
        const auto previous = datasets / ("." + id + ".previous");
        // This simulates a swap killed after the installed dataset was renamed aside.
        writeFile(previous / "anatomy.sqlite", "le note");
        leave(into);
        // The constructor either restores the dataset or throws. Both outcomes are checked against
        // putBack.
        try {
            DatasetStaging staging(id);
            EXPECT_TRUE(putBack);
            EXPECT_EQ(readFile(into / "anatomy.sqlite"), "le note");
            EXPECT_FALSE(fs::exists(previous));
        } catch (const std::runtime_error& error) {
            EXPECT_FALSE(putBack) << error.what();
            EXPECT_THAT(error.what(),
                testing::AllOf(
                    testing::HasSubstr(into.string() + " c'è "), testing::HasSubstr(previous.string())));
            EXPECT_EQ(readFile(previous / "anatomy.sqlite"), "le note");
            // symlink_status tests the link itself, so the directory symlink left in place counts
            // as existing without being followed.
            EXPECT_TRUE(fs::exists(fs::symlink_status(into)));
        }
    }
}
