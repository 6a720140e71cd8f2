/*
 * Tests how the app model applies, saves, restores and remembers a whole view state: camera,
 * visible systems, opacity, hidden, isolated and selected structures, clip plane, explode and
 * ghosting. Each test builds a dataset of pixel boxes and wraps it in a fixture that owns the
 * model. It then calls apply or restore and checks both the model's accessors and the scene and
 * renderer the model drives. Saved views live in the dataset's database, so some tests read that
 * file back or drop its table to make saving fail. The last-view tests install datasets into a
 * sandbox and create the model again to stand for a window closed and reopened.
 */
#include "DatabaseFiles.h"
#include "ViewedModel.h"

#include "AnatomyCore/Database/AnatomyDB.h"
#include "AnatomyCore/Support/SmallFile.h"
#include "AnatomyRender/AnatomyScene.h"

#include <cmath>
#include <filesystem>
#include <functional>
#include <numbers>

using namespace morvena;
using namespace morvena::test;
using Field = AppModel::Field;
using enum AnatomySystem;

namespace {

// Sixteen boxes "V0" to "V15": skeletal but for a muscle (V13) and a nerve (V14, or
// `nerve`), `lowered` pixel rows below where boxDataset puts them.
TestDataset sixteenBoxes(const std::string& id = "sedici", int lowered = 0, const std::string& nerve = "V14")
{
    // Box i spans pixel columns 4+10i to 10+10i and rows 20 to 40 plus `lowered`. For example, V3
    // spans columns 34 to 40, so every box keeps its own column.
    TestDataset dataset(id);
    for (int i = 0; i < 16; ++i) {
        // Only index 14 takes its id from `nerve`, so a dataset can rename that one structure and
        // keep the same geometry.
        const auto conceptID = i == 14 ? nerve : "V" + std::to_string(i);
        dataset.add(conceptID, "box " + conceptID,
            i == 13       ? muscular
                : i == 14 ? nervous
                          : skeletal,
            pixelBox(conceptID, 4 + 10 * i, 20 + lowered, 10 + 10 * i, 40 + lowered));
    }
    return dataset;
}

// Returns "V0" up to "V<count-1>", in order, matching the ids sixteenBoxes gives.
std::vector<std::string> firstConcepts(int count)
{
    std::vector<std::string> concepts;
    for (int i = 0; i < count; ++i)
        concepts.push_back("V" + std::to_string(i));
    return concepts;
}

// The fifteen selected concepts are more than the twelve selection cards the model keeps. "GONE"
// names no structure. Opacity keys are raw system values written as strings, and the restore test
// reads "1" as skeletal and "7" as nervous.
AnatomyViewState fullState()
{
    AnatomyViewState state;
    state.cameraTarget = {1.5f, -2, 3};
    state.cameraDistance = 50;
    state.cameraYaw = 0.7f;
    state.cameraPitch = -0.4f;
    state.visibleSystems = {rawValue(skeletal), rawValue(nervous)};
    state.systemOpacity = {{"1", 0.4f}, {"7", 0.8f}};
    state.hiddenStructures = {"V15", "GONE"};
    state.isolatedStructures = {"V14", "V13"};
    state.selected = firstConcepts(15);
    state.clipEnabled = true;
    state.clipAxis = 1;
    state.clipOffset = -12.5f;
    state.clipFlipped = true;
    state.explode = 0.25f;
    state.ghostOthers = false;
    return state;
}

// Every field of the state changed.
AnatomyViewState otherState()
{
    // Applying this before a restore makes every restored field visibly change back.
    AnatomyViewState state;
    state.cameraTarget = {0, 0, 0};
    state.cameraDistance = 80;
    state.visibleSystems = {rawValue(muscular)};
    state.selected = {"V3"};
    state.clipAxis = 2;
    state.clipOffset = 7;
    state.explode = 0.9f;
    state.ghostOthers = true;
    return state;
}

// Copies the set's members, in the set's own order, into a vector that EXPECT_EQ can compare with
// index lists.
std::vector<std::int64_t> members(const StructureSet& set)
{
    return {set.members().begin(), set.members().end()};
}

} // namespace

TEST(AppModelViewStates, aSavedViewPutsEveryFieldBackAndKeepsTheTwelveCards)
{
    ViewedModel fixture(sixteenBoxes());
    auto& model = *fixture.model;
    model.apply(fullState());
    // Fifteen concepts are selected as indices, but only twelve of them become cards.
    ASSERT_EQ(model.selectedIndices().size(), 15u);
    ASSERT_EQ(model.selection().size(), 12u);
    ASSERT_TRUE(model.saveCurrentView("prima"));
    const auto saved = model.currentViewState();
    ASSERT_TRUE(saved);
    auto expected = fullState();
    // The saved state drops "GONE", because no structure has that id, and keeps only the selection
    // cards.
    expected.hiddenStructures = {"V15"};
    expected.selected = firstConcepts(12); // the cards, not the 15 indices
    EXPECT_EQ(*saved, expected);

    model.apply(otherState());
    ASSERT_EQ(model.selectedIndices().size(), 1u);
    // Restoring the first saved view must undo every change made by otherState.
    model.restore(model.savedViews().front());

    const auto camera = model.renderer()->camera();
    EXPECT_EQ(camera.target, (Float3 {1.5f, -2, 3}));
    EXPECT_EQ(camera.distance, 50);
    EXPECT_EQ(camera.yaw, 0.7f);
    EXPECT_EQ(camera.pitch, -0.4f);
    EXPECT_EQ(model.visibleSystems(), (std::set {skeletal, nervous}));
    EXPECT_EQ(model.scene()->visibleSystems, model.visibleSystems());
    EXPECT_EQ(model.systemOpacity(), (std::map<AnatomySystem, float> {{skeletal, 0.4f}, {nervous, 0.8f}}));
    EXPECT_EQ(model.scene()->systemOpacity, model.systemOpacity());
    EXPECT_EQ(members(model.scene()->hidden), std::vector {fixture.indexOf("V15")});
    EXPECT_EQ(model.hiddenCount(), 1);
    EXPECT_EQ(
        members(model.scene()->isolated), (std::vector {fixture.indexOf("V14"), fixture.indexOf("V13")}));
    EXPECT_TRUE(model.isolationActive());
    EXPECT_EQ(model.selectedIndices().size(), 12u);
    EXPECT_EQ(fixture.selectedConcepts(), firstConcepts(12));
    EXPECT_EQ(members(model.scene()->selected), model.selectedIndices());
    EXPECT_EQ(model.scene()->clip, (ClipPlane {ClipAxis::transverse, -12.5f, true}));
    EXPECT_EQ(model.explode(), 0.25f);
    EXPECT_EQ(model.scene()->explode, 0.25f);
    EXPECT_FALSE(model.ghostOthers());
    EXPECT_FALSE(model.scene()->ghostOthers);
    // A full round trip: the state read back after the restore equals the one that was saved.
    EXPECT_EQ(model.currentViewState(), saved);
}

TEST(AppModelViewStates, whatIsRestoredStaysWithinWhatTheControlsCanShow)
{
    ViewedModel fixture(sixteenBoxes());
    auto& model = *fixture.model;
    const float radius = model.renderer()->camera().sceneRadius;
    const Float3 target = model.renderer()->camera().target;
    AnatomyViewState state = fullState();
    // A target with two components is not a point, so the camera keeps the target it had.
    state.cameraTarget = {9, 9}; // not a point: the camera keeps its own
    state.cameraPitch = 3;
    state.cameraYaw = 7;
    state.cameraDistance = 1e9f;
    state.explode = 7;
    state.clipOffset = 5000;
    state.systemOpacity = {{"1", 4}, {"2", -1}};
    state.hiddenStructures = {"V1", "V1", "V2"};
    state.isolatedStructures = {"GONE"};
    state.selected = {"V2", "V1", "V2"};
    model.apply(state);

    const auto camera = model.renderer()->camera();
    EXPECT_EQ(camera.target, target);
    // Pitch is clamped to the limit. Yaw is wrapped by one turn: 7 − 2π ≈ 0.717.
    EXPECT_EQ(camera.pitch, OrbitCamera::pitchLimit);
    EXPECT_NEAR(camera.yaw, 7 - 2 * std::numbers::pi, 1e-5);
    // Distance is capped at twelve scene radii. The second apply below shows the floor of 0.01
    // radii.
    EXPECT_EQ(camera.distance, 12 * radius);
    EXPECT_EQ(model.explode(), 1);
    // The clip offset is clamped to ±900, so 5000 gives 900.
    EXPECT_EQ(model.clipOffset(), 900);
    // Opacity is clamped to [0, 1]: "1" (skeletal) goes from 4 to 1 and "2" (muscular) from −1 to
    // 0.
    EXPECT_EQ(model.systemOpacity(), (std::map<AnatomySystem, float> {{skeletal, 1}, {muscular, 0}}));
    // The duplicated V1 counts once, so two structures are hidden.
    EXPECT_EQ(model.hiddenCount(), 2);
    EXPECT_FALSE(model.isolationActive()) << "no isolated concept is known";
    // The duplicate V2 is dropped and the first-seen order is kept.
    EXPECT_EQ(fixture.selectedConcepts(), (std::vector<std::string> {"V2", "V1"}));

    state.cameraPitch = -3;
    state.cameraDistance = 0;
    state.explode = -2;
    state.clipOffset = -5000;
    model.apply(state);
    EXPECT_EQ(model.renderer()->camera().pitch, -OrbitCamera::pitchLimit);
    EXPECT_EQ(model.renderer()->camera().distance, 0.01f * radius);
    EXPECT_EQ(model.explode(), 0);
    EXPECT_EQ(model.clipOffset(), -900);
}

// A view stored while ids kept invisible characters finds the structure whose
// name gave each id then, and none where no name or two names gave it.
TEST(AppModelViewStates, anIdOfTheFormerRuleFindsTheOneStructureWhoseNameGaveIt)
{
    // Two names differ only by a U+200B. femore and femore_3 share one name, so an id derived from
    // that name is ambiguous.
    const std::pair<std::string, std::string> structures[] = {
        {"osso", "Osso"}, {"osso_1", "Os\u200bso"}, {"femore", "Fe\u200bmore"}, {"femore_3", "Fe\u200bmore"}};
    // Each stored id is paired with the concepts it must select. An id that no name gives, or that
    // two names give, selects nothing.
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {"os\u200bso", {"osso_1"}}, // two names that differ by one U+200B
        {"os\u2060so", {}},
        {"fe\u200bmore", {}},
    };
    TestDataset dataset("ossa");
    // Boxes sit at columns 4, 14, 24 and 34, each six pixels wide.
    int column = 4;
    for (const auto& [conceptID, name] : structures) {
        dataset.add(conceptID, name, skeletal, pixelBox(conceptID, column, 20, column + 6, 40));
        column += 10;
    }
    ViewedModel fixture(dataset);
    for (const auto& [stored, found] : cases) {
        SCOPED_TRACE(stored);
        AnatomyViewState state;
        state.selected = {stored};
        fixture.model->apply(state);
        EXPECT_EQ(fixture.selectedConcepts(), found);
    }
}

TEST(AppModelViewStates, aViewRestoredWhileTheCameraTurnsKeepsItsCamera)
{
    ViewedModel fixture(sixteenBoxes());
    auto& model = *fixture.model;
    // The preset starts an animated camera move. A state applied during that move must still
    // decide where the camera ends up.
    model.apply(CameraPreset::left);
    ASSERT_TRUE(model.renderer()->isAnimating());
    model.apply(fullState());
    const auto camera = fixture.finishCameraMove();
    EXPECT_EQ(camera.target, (Float3 {1.5f, -2, 3}));
    EXPECT_EQ(camera.yaw, 0.7f);
    EXPECT_EQ(camera.pitch, -0.4f);
}

// A dataset's remembered view goes back whole only into the body it was taken from:
// stored at a window's close or as a load replaces its dataset, it is not put back
// into its own dataset re-imported with the body moved or a structure renamed. There
// the systems and the display settings come back, no structure id of the old body
// does, and the new body is framed whole. Another dataset opens with its own defaults.
TEST(AppModelLastView, comesBackWholeOnlyIntoTheBodyItWasTakenFrom)
{
    // The sixteen boxes of "a" as a new import leaves them.
    const auto moved = [] { return sixteenBoxes("a", 40); };
    const auto renamed = [] { return sixteenBoxes("a", 0, "V99"); };
    const std::set stored {skeletal, nervous};
    const std::set defaults {skeletal};
    // One row per scenario. sameBody says whether the whole stored view, structures included, is
    // expected back.
    struct Case {
        const char* name;
        bool windowClosed; // else the next load replaces the dataset
        std::function<TestDataset()> reimported;
        const char* loaded;
        bool sameBody;
        std::set<AnatomySystem> systems;
        float explode;
    };
    const Case cases[] = {
        {"the window closed and opened again", true, {}, "a", true, stored, 0.25f},
        {"the same import loaded again", false, {}, "a", true, stored, 0.25f},
        {"another dataset opened", false, {}, "b", false, defaults, 0},
        {"re-imported with the body moved between two runs", true, moved, "a", false, stored, 0.25f},
        {"re-imported with a structure renamed", false, renamed, "a", false, stored, 0.25f},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        GLModel fixture;
        // Dataset "a" is installed first, then "b", whose ids overlap only partly with those of
        // "a".
        fixture.install(sixteenBoxes("a"), std::chrono::hours(1));
        fixture.install(boxDataset("b", {{"V1", skeletal}, {"V14", nervous}, {"V15", skeletal}}));
        fixture.create().load("a");
        fixture.model->apply(fullState());
        if (row.windowClosed) {
            // The view is persisted and a new model is created, standing for a window that closes
            // and opens again.
            fixture.model->persistViewState();
            fixture.create();
        }
        if (row.reimported) {
            // The import's folder swap sets the installed folder aside.
            const auto folder = fixture.sandbox.dataHome / "Morvena/datasets/a";
            // The installed folder is moved aside before the new import is installed, so the
            // dataset is replaced rather than merged.
            std::filesystem::rename(folder, folder.parent_path() / ".a.previous");
            fixture.install(row.reimported());
        }
        auto& model = *fixture.model;
        model.load(row.loaded);
        ASSERT_TRUE(holds<AppModel::Ready>(model)) << failure(model);
        // cameraIsPlaced holds only when the stored view was put back into its own body.
        EXPECT_EQ(model.cameraIsPlaced(), row.sameBody);
        if (row.sameBody) {
            EXPECT_EQ(model.renderer()->camera().target, (Float3 {1.5f, -2, 3}));
        }
        // The view, once ready, frames the selection of a placed camera, else the body.
        FakeViewport view(model);
        model.viewportReady(view.handle);
        // With a placed camera the view frames the centre of the restored selection's displaced
        // bounds. Otherwise it frames the centre of the pack's bounds.
        const auto framed = row.sameBody
            ? *model.scene()->displacedBounds(model.selectedIndices())
            : AnatomyScene::Bounds {model.pack()->boundsMin(), model.pack()->boundsMax()};
        EXPECT_EQ(fixture.finishCameraMove().target, (framed.min + framed.max) / 2);

        // Clip, selection, hidden and isolated structures come back only into the same body.
        // Systems and explode follow each row.
        EXPECT_EQ(model.clipEnabled(), row.sameBody);
        EXPECT_EQ(model.selection().size(), row.sameBody ? 12u : 0u);
        EXPECT_EQ(model.hiddenCount(), row.sameBody ? 1 : 0);
        EXPECT_EQ(model.isolationActive(), row.sameBody);
        EXPECT_EQ(model.visibleSystems(), row.systems);
        EXPECT_EQ(model.explode(), row.explode);
    }
}

TEST(AppModelLastView, aWindowClosedWithNothingLoadedLeavesTheSettingsFileAsItWas)
{
    GLModel fixture;
    fixture.install(boxDataset("broken", {{"V1", skeletal}}));
    // Deleting the geometry pack makes the load fail.
    std::filesystem::remove(fixture.sandbox.dataHome / "Morvena/datasets/broken/geometry.mrvpack");
    // A last view stored beforehand must survive persisting from a failed model. The byte-for-byte
    // comparison below checks this.
    fixture.sandbox.preferences->setLastViewState(fullState());
    const auto before = SmallFile::read(fixture.sandbox.settingsFile);
    auto& model = fixture.create();
    model.load("broken");
    ASSERT_TRUE(holds<AppModel::Failed>(model));
    model.persistViewState();
    EXPECT_EQ(SmallFile::read(fixture.sandbox.settingsFile), before);
}

TEST(AppModelSavedViews, storedUnderTheirNamesAndOnlySaidToBeSavedWhenTheyWere)
{
    const auto dataset = sixteenBoxes();
    ViewedModel fixture(dataset);
    auto& model = *fixture.model;
    ASSERT_TRUE(model.saveCurrentView("uno"));
    // Blank and empty names are both accepted. " " is kept as typed, while "" gets the default
    // name for a third view, "Vista 3".
    ASSERT_TRUE(model.saveCurrentView(" "));
    ASSERT_TRUE(model.saveCurrentView(""));
    EXPECT_EQ(model.lastMessage(), "Vista salvata.");
    std::vector<std::string> names;
    for (const auto& view : model.savedViews())
        names.push_back(view.name);
    // The names are compared as a set, so the order of savedViews is not asserted.
    EXPECT_EQ(std::set(names.begin(), names.end()), (std::set<std::string> {"uno", " ", "Vista 3"}));

    model.deleteView(model.savedViews().front());
    EXPECT_EQ(model.savedViews().size(), 2u);
    const auto file = databaseFile(fixture, dataset);
    // After the delete, the model's list matches what the database file holds.
    EXPECT_EQ(model.savedViews(), AnatomyDB(file, true).savedViews());

    // Without the table, both save and delete fail with a message, and the model's list still
    // matches the file.
    dropTable(file, "saved_views");
    EXPECT_FALSE(model.saveCurrentView("persa"));
    EXPECT_EQ(model.lastMessage(), "Impossibile salvare la vista.");
    EXPECT_EQ(model.savedViews(), AnatomyDB(file, true).savedViews());
    model.deleteView({.id = 1});
    EXPECT_EQ(model.lastMessage(), "Impossibile eliminare la vista.");
}

// A saved view whose camera target lies beyond the body's bounds grown on each axis by
// half their diagonal, as one saved before a re-import moved the body, shows the whole
// body turned as saved and cuts it through the middle, on the saved axis and side.
TEST(AppModelSavedViews, aViewLookingFarFromTheBodyIsFramedAndCutThroughTheMiddle)
{
    ViewedModel fixture(sixteenBoxes());
    auto& model = *fixture.model;
    const Float3 low = model.pack()->boundsMin();
    const Float3 high = model.pack()->boundsMax();
    // The grown bounds extend each axis by half the body's diagonal.
    const float margin = length(high - low) / 2;
    struct Case {
        const char* name;
        Float3 target;
        bool reached;
    };
    // A target exactly on the grown bounds is still reached. One unit beyond them on any axis, or
    // a NaN component, is not.
    const Case cases[] = {
        {"inside the body", {1.5f, -2, 3}, true},
        {"on the grown bounds", {high.x + margin, low.y - margin, high.z + margin}, true},
        {"beyond them on one axis", {1.5f, high.y + margin + 1, 3}, false},
        {"before them on another", {1.5f, -2, low.z - margin - 1}, false},
        {"not a number", {std::nanf(""), -2, 3}, false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        model.apply(otherState());
        auto state = fullState();
        state.cameraTarget = {row.target.x, row.target.y, row.target.z};
        model.apply(state);
        const auto camera = model.renderer()->camera();
        if (row.reached) {
            EXPECT_EQ(camera.target, row.target);
            EXPECT_EQ(camera.distance, 50);
        } else {
            // An unreached target is replaced by the body's centre. The clip offset resets to 0
            // while the axis and flip stay as saved.
            EXPECT_EQ(camera.target, (low + high) / 2);
        }
        EXPECT_EQ(camera.yaw, 0.7f);
        EXPECT_EQ(camera.pitch, -0.4f);
        const float offset = row.reached ? -12.5f : 0;
        EXPECT_EQ(model.clipOffset(), offset);
        EXPECT_EQ(model.scene()->clip, (ClipPlane {ClipAxis::transverse, offset, true}));
        // The selection is restored whether or not the target was reached.
        EXPECT_EQ(fixture.selectedConcepts(), firstConcepts(12));
    }
}

TEST(AppModelSavedViews, aViewThatCannotBeEncodedIsNotStored)
{
    ViewedModel fixture(sixteenBoxes());
    auto& model = *fixture.model;
    // A NaN explode makes the current state unencodable, so saving it is refused.
    model.setExplode(std::nanf(""));
    ASSERT_FALSE(model.currentViewState()->isEncodable());
    EXPECT_FALSE(model.saveCurrentView("rotta"));
    EXPECT_EQ(model.lastMessage(), "Impossibile salvare la vista.");
    EXPECT_TRUE(model.savedViews().empty());
}

TEST(AppModelSavedViews, anUndecodablePayloadChangesNothing)
{
    ViewedModel fixture(sixteenBoxes());
    auto& model = *fixture.model;
    model.apply(fullState());
    const auto before = model.currentViewState();
    // ChangeLog records field notifications. A truncated JSON payload must leave them empty, cause
    // no redraw and show no message.
    ChangeLog log(model);
    const int redraws = fixture.view->redraws;
    model.restore(AnatomyDB::SavedView {.id = 9, .name = "rotta", .payload = "{\"cameraTarget\":"});
    EXPECT_TRUE(log.fields.empty());
    EXPECT_EQ(fixture.view->redraws, redraws);
    EXPECT_EQ(model.currentViewState(), before);
    EXPECT_EQ(model.lastMessage(), std::nullopt);
}
