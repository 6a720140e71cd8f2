/*
 * Tests Preferences, a settings store kept as one JSON file. Defaults come from code, and reading
 * never creates the file. Each setter writes only its own key and merges with what other instances
 * wrote in the meantime. Values it cannot store faithfully, such as a NaN view or one too large to
 * read back, leave the file unchanged. Values of other JSON types are converted on read. The rest
 * covers per-dataset last views beside the older lastViewState and lastViewOrigin keys, and one
 * file per program behind the shared instance.
 */
#include "AnatomyCore/Storage/AppPaths.h"
#include "AnatomyCore/Storage/Preferences.h"

#include "TemporaryFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <chrono>
#include <functional>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <string_view>

using namespace morvena;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// Reference view state. Tests compare what is read back against a fresh call, so they rely on
// AnatomyViewState comparing by value.
AnatomyViewState viewState()
{
    return AnatomyViewState {.cameraTarget = {1, 2, 3},
        .cameraDistance = 900,
        .visibleSystems = {1},
        .systemOpacity = {{"1", 0.5f}},
        .selected = {"FMA5018"},
        .clipAxis = 1};
}

// Parses the file exactly as written; a file that is not valid JSON throws here, so every caller
// also checks that the write left parseable text.
json storedSettings(const fs::path& file)
{
    return json::parse(test::readFile(file));
}

// An InstalledTest that reports every dataset as absent, for tests where installation plays no
// part.
bool noneInstalled(std::string_view)
{
    return false;
}

} // namespace

TEST(Preferences, emptyStoreReadsTheRegisteredDefaultsAndWritesNothing)
{
    test::TemporaryFolder folder;
    // The parent folder does not exist yet; the last check shows that reading the defaults does
    // not create it.
    Preferences preferences(folder / "Morvena/viewer.json");
    EXPECT_TRUE(preferences.showLabels());
    EXPECT_TRUE(preferences.ghostOthersOnSelect());
    EXPECT_TRUE(preferences.darkBackground());
    EXPECT_TRUE(preferences.showEyesAndTeeth());
    // Exact float comparisons: the registered defaults are returned without any arithmetic.
    EXPECT_EQ(preferences.ghostOpacity(), 0.1f);
    EXPECT_EQ(preferences.lodBias(), 1.0f);
    EXPECT_EQ(preferences.renderQuality(), 0);
    EXPECT_EQ(preferences.backgroundPalette(), 0);
    EXPECT_EQ(preferences.lastDatasetID(), "");
    EXPECT_FALSE(preferences.lastViewState());
    EXPECT_FALSE(fs::exists(folder / "Morvena")) << "defaults live in code, not on disk";
}

TEST(Preferences, valuesPersistAcrossInstancesAndOnlyStoredKeysAreWritten)
{
    test::TemporaryFolder folder;
    auto file = folder / "Morvena/viewer.json"; // the folder is made on the first write
    {
        Preferences preferences(file);
        preferences.setShowLabels(false);
        preferences.setGhostOpacity(0.35f);
        preferences.setRenderQuality(2);
        preferences.setLastDatasetID("bodyparts3d-4.0", noneInstalled);
        preferences.setLastViewState(viewState());
    }
    Preferences reopened(file);
    EXPECT_FALSE(reopened.showLabels());
    EXPECT_EQ(reopened.ghostOpacity(), 0.35f);
    EXPECT_EQ(reopened.renderQuality(), 2);
    EXPECT_EQ(reopened.lastDatasetID(), "bodyparts3d-4.0");
    EXPECT_EQ(reopened.lastViewState(), viewState());
    EXPECT_TRUE(reopened.darkBackground());

    auto stored = storedSettings(file);
    // Five setters were called and five keys are stored; untouched defaults such as darkBackground
    // stay out of the file.
    EXPECT_EQ(stored.size(), 5u);
    // The float 0.35f must be stored so that it prints as 0.35, not as its widened double value.
    EXPECT_EQ(stored["ghostOpacity"].dump(), "0.35");
    EXPECT_TRUE(stored["lastViewState"].is_string());
    struct stat status { };
    ASSERT_EQ(stat(file.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0644u);
}

TEST(Preferences, writesMergeWhatAnotherInstanceStoredMeanwhile)
{
    test::TemporaryFolder folder;
    auto file = folder / "viewer.json";
    // Both instances are opened before either writes, so the second write must reread the file and
    // merge rather than overwrite it with its own stale copy.
    Preferences first(file);
    Preferences second(file);
    first.setDarkBackground(false);
    second.setBackgroundPalette(3);
    Preferences third(file);
    EXPECT_FALSE(third.darkBackground());
    EXPECT_EQ(third.backgroundPalette(), 3);
}

TEST(Preferences, storingNoViewStateRemovesTheKey)
{
    test::TemporaryFolder folder;
    auto file = folder / "viewer.json";
    Preferences preferences(file);
    preferences.setLastViewState(viewState());
    // Storing nullopt deletes the key rather than writing null.
    preferences.setLastViewState(std::nullopt);
    EXPECT_FALSE(preferences.lastViewState());
    EXPECT_FALSE(storedSettings(file).contains("lastViewState"));
}

TEST(Preferences, aViewStateWithNaNDoesNotReplaceTheRememberedOne)
{
    test::TemporaryFolder folder;
    auto file = folder / "viewer.json";
    Preferences preferences(file);
    preferences.setLastViewState(viewState());
    auto spoiled = viewState();
    // A NaN in explode makes the setter ignore the whole state: the old view survives both in
    // memory and on disk.
    spoiled.explode = std::numeric_limits<float>::quiet_NaN();
    preferences.setLastViewState(spoiled);
    EXPECT_EQ(preferences.lastViewState(), viewState());
    EXPECT_EQ(Preferences(file).lastViewState(), viewState());
}

// Each dataset keeps its last view and its level. The last view stored is also
// lastViewState and lastViewOrigin, which earlier versions wrote for every dataset
// alone: read here as the view of the dataset their origin names or, without an
// origin, of lastDatasetID while that names the dataset it was written with.
TEST(Preferences, eachDatasetHasItsOwnLastViewAndEarlierVersionsFilesReadSo)
{
    using View = Preferences::DatasetView;
    const auto stateA = viewState();
    auto stateB = viewState();
    stateB.selected = {"FMA7"};
    // A ViewOrigin with a fixed import time of 1700000000 seconds and unit bounds, so views
    // compare equal across rows.
    const auto origin = [](const char* id) {
        return Preferences::ViewOrigin {
            id, std::chrono::sys_seconds(std::chrono::seconds(1700000000)), {0, 0, 0}, {1, 1, 1}};
    };
    // The JSON form of origin("a"), shaped the way earlier versions wrote lastViewOrigin.
    const json originA = {
        {"datasetID", "a"}, {"importedAt", 1700000000}, {"boundsMin", {0, 0, 0}}, {"boundsMax", {1, 1, 1}}};
    // What is installed at each moment; a row's writes may install and remove.
    std::set<std::string> installed;
    // Captures installed by reference, so a row that reassigns the set changes what later
    // setLastView calls see.
    const Preferences::InstalledTest isInstalled
        = [&installed](std::string_view id) { return installed.contains(std::string(id)); };
    // `other` is a second window's settings over the same file.
    using Writes = std::function<void(Preferences & settings, Preferences & other)>;
    const auto storeA = [&](Preferences& settings) {
        settings.setLastView("a", {stateA, origin("a"), 2}, isInstalled);
    };
    // file is the JSON written before opening; a and b are the expected lastView results after the
    // writes.
    struct Case {
        const char* name;
        json file; // null: none
        std::set<std::string> installed;
        Writes writes;
        std::optional<View> a, b;
    };
    const Case cases[] = {
        {"stored by this version", nullptr, {"a", "b"},
            [&](Preferences& settings, Preferences&) {
                storeA(settings);
                settings.setLastView("b", {stateB, std::nullopt, 0}, isInstalled);
            },
            View {stateA, origin("a"), 2}, View {stateB, std::nullopt, 0}},
        {"of a dataset no longer installed", nullptr, {"a", "b"},
            [&](Preferences& settings, Preferences&) {
                storeA(settings);
                // Dataset a stops being installed before b is stored, so a's entry is dropped and
                // a reads as nullopt.
                installed = {"b"};
                settings.setLastView("b", {stateB, origin("b"), 0}, isInstalled);
            },
            std::nullopt, View {stateB, origin("b"), 0}},
        {"of a dataset installed and stored by another window meanwhile", nullptr, {"a"},
            [&](Preferences& settings, Preferences& other) {
                storeA(settings);
                installed.insert("b");
                // The other window stores b at level 5. Storing a again afterwards must keep it,
                // so the write merges per dataset.
                other.setLastView("b", {stateB, origin("b"), 5}, isInstalled);
                storeA(settings);
            },
            View {stateA, origin("a"), 2}, View {stateB, origin("b"), 5}},
        {"without an origin, not the next dataset's", nullptr, {"a", "b"},
            [&](Preferences& settings, Preferences&) {
                settings.setLastView("a", {stateA, std::nullopt, 0}, isInstalled);
                // Switching lastDatasetID to b does not hand a's origin-less view to b.
                settings.setLastDatasetID("b", isInstalled);
            },
            View {stateA, std::nullopt, 0}, std::nullopt},
        {"the last view with an origin, kept when another is stored, in place of its dataset's older "
         "one, whose level stays",
            {{"lastViewsByDataset", {{"a", {{"state", stateB.encodedString()}, {"layerDepth", 3}}}}},
                {"lastViewState", stateA.encodedString()}, {"lastViewOrigin", originA}},
            {"a", "b"},
            [&](Preferences& settings, Preferences&) {
                // Writing b turns the legacy stateA, whose origin names a, into a's entry. It
                // replaces a's stored stateB but keeps its level 3.
                settings.setLastView("b", {stateB, origin("b"), 0}, isInstalled);
            },
            View {stateA, origin("a"), 3}, View {stateB, origin("b"), 0}},
        {"the last view without an origin",
            {{"lastViewState", stateA.encodedString()}, {"lastDatasetID", "a"}}, {"a", "b"}, {},
            View {stateA, std::nullopt, 0}, std::nullopt},
        {"without an origin, the view of the dataset shown before the next one",
            {{"lastViewState", stateA.encodedString()}, {"lastDatasetID", "a"}}, {"a", "b"},
            [&](Preferences& settings, Preferences&) { settings.setLastDatasetID("b", isInstalled); },
            View {stateA, std::nullopt, 0}, std::nullopt},
        {"the last view written by an earlier version after this one, with its dataset's level; "
         "a level past the deepest is none",
            {{"lastViewsByDataset",
                 {{"a", {{"state", stateB.encodedString()}, {"layerDepth", 4.0}}},
                     {"b", {{"state", stateB.encodedString()}, {"layerDepth", 6}}}}},
                {"lastViewState", stateA.encodedString()}, {"lastViewOrigin", originA}},
            {"a", "b"}, {}, View {stateA, origin("a"), 4}, View {stateB, std::nullopt, 0}},
    };
    // Each row gets a fresh folder and its own installed set. It writes through two instances on
    // one file, then checks a third.
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        test::TemporaryFolder folder;
        const auto file = folder / "viewer.json";
        if (!row.file.is_null())
            test::writeFile(file, row.file.dump());
        installed = row.installed;
        Preferences settings(file);
        Preferences other(file);
        if (row.writes)
            row.writes(settings, other);
        // The third instance reads only from disk, so results cannot come from the writers'
        // memory.
        const Preferences reread(file);
        // In the last row, layerDepth 4.0 reads as 4, and 6 reads as 0, although row three read 5
        // back as 5.
        EXPECT_EQ(reread.lastView("a"), row.a);
        EXPECT_EQ(reread.lastView("b"), row.b);
    }
    // Earlier versions read the view stored last as the last view.
    test::TemporaryFolder folder;
    Preferences settings(folder / "viewer.json");
    // noneInstalled here shows the legacy keys are set even when the dataset is not installed.
    settings.setLastView("b", {stateB, origin("b"), 1}, noneInstalled);
    // setLastView also writes lastViewState and lastViewOrigin, so earlier versions see the most
    // recent view.
    EXPECT_EQ(settings.lastViewState(), stateB);
    EXPECT_EQ(settings.lastViewOrigin(), origin("b"));
}

// A file the reader would refuse would lose every setting at the next start.
TEST(Preferences, aViewTooLargeToReadBackLeavesTheFileAsItWas)
{
    test::TemporaryFolder folder;
    auto file = folder / "viewer.json";
    Preferences preferences(file);
    preferences.setShowLabels(false);
    const auto before = test::readFile(file);
    auto large = viewState();
    // 400,000 names of 16 characters each make over 6 MB of hidden structures, a view the reader
    // would refuse.
    large.hiddenStructures.assign(400'000, "structure_000000");
    preferences.setLastView("a", {large, std::nullopt, 0}, noneInstalled);
    // The file stays byte for byte what it was, and the earlier showLabels survives a reopen.
    EXPECT_EQ(test::readFile(file), before);
    EXPECT_FALSE(Preferences(file).showLabels());
}

TEST(Preferences, storedValuesOfOtherTypesAreConverted)
{
    test::TemporaryFolder folder;
    auto file = folder / "viewer.json";
    // Worked conversions: "NO" and 0 read false, "yes" reads true, [true] reads false, "0.5"
    // parses to 0.5, and 2.9 truncates to 2. "tre" reads 0, 42 becomes "42", and an object is no
    // view state.
    test::writeFile(file, R"({
        "showLabels": "NO", "ghostOthersOnSelect": 0, "darkBackground": "yes", "showEyesAndTeeth": [true],
        "ghostOpacity": "0.5", "lodBias": true, "renderQuality": 2.9, "backgroundPalette": "tre",
        "lastDatasetID": 42, "lastViewState": {"cameraTarget": [0, 0, 0]}
    })");
    Preferences preferences(file);
    EXPECT_FALSE(preferences.showLabels());
    EXPECT_FALSE(preferences.ghostOthersOnSelect());
    EXPECT_TRUE(preferences.darkBackground());
    EXPECT_FALSE(preferences.showEyesAndTeeth());
    EXPECT_EQ(preferences.ghostOpacity(), 0.5f);
    EXPECT_EQ(preferences.lodBias(), 1.f);
    EXPECT_EQ(preferences.renderQuality(), 2);
    EXPECT_EQ(preferences.backgroundPalette(), 0);
    EXPECT_EQ(preferences.lastDatasetID(), "42");
    EXPECT_FALSE(preferences.lastViewState()) << "only a JSON text is a view state";

    // Values that cannot become a finite value fall to zero or empty. "nan" gives 0, not NaN;
    // 1e300 gives 0 rather than overflowing an int; null gives "".
    test::writeFile(file, R"({"ghostOpacity": "nan", "renderQuality": 1e300, "lastDatasetID": null})");
    Preferences odd(file);
    EXPECT_EQ(odd.ghostOpacity(), 0.f);
    EXPECT_EQ(odd.renderQuality(), 0);
    EXPECT_EQ(odd.lastDatasetID(), "");
}

TEST(Preferences, aDamagedFileReadsAsDefaultsAndIsReplacedOnTheNextWrite)
{
    test::TemporaryFolder folder;
    auto file = folder / "viewer.json";
    // Truncated JSON reads as defaults. The next write replaces the whole file, so only lodBias is
    // left and the showLabels false in the broken text is lost.
    test::writeFile(file, "{\"showLabels\": false,");
    Preferences preferences(file);
    EXPECT_TRUE(preferences.showLabels());
    preferences.setLodBias(2.5f);
    EXPECT_EQ(storedSettings(file), json({{"lodBias", 2.5}}));
}

TEST(Preferences, eachProgramHasItsOwnFileAndSharedUsesTheChosenOne)
{
    // Each program has a fixed file name under AppPaths::settingsDirectory.
    auto viewerFile = Preferences::settingsFile(Preferences::Program::viewer);
    auto toolFile = Preferences::settingsFile(Preferences::Program::tool);
    EXPECT_EQ(viewerFile, AppPaths::settingsDirectory() / "viewer.json");
    EXPECT_EQ(toolFile, AppPaths::settingsDirectory() / "mrvtool.json");

    // The chosen program decides which file shared() uses, and shared() returns the same object on
    // every call.
    Preferences::selectProgram(Preferences::Program::tool);
    Preferences::shared().setLastDatasetID("importato", noneInstalled);
    EXPECT_EQ(&Preferences::shared(), &Preferences::shared());
    EXPECT_EQ(Preferences(toolFile).lastDatasetID(), "importato");
    EXPECT_EQ(Preferences(viewerFile).lastDatasetID(), "");
    // Once the tool is chosen and shared() is in use, choosing the viewer throws logic_error.
    // Choosing the tool again does not.
    EXPECT_THROW(Preferences::selectProgram(Preferences::Program::viewer), std::logic_error);
    EXPECT_NO_THROW(Preferences::selectProgram(Preferences::Program::tool));
}
