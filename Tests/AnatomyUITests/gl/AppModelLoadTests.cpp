/*
 * These tests check how the app model picks, loads and switches datasets, drawing with a real
 * offscreen GL context. On bootstrap the model chooses a dataset from the preferences. A load
 * either replaces the pack, database, scene and renderer together or keeps all four. Each dataset
 * then opens with its own remembered view or with its defaults. GLModel installs box datasets into
 * a sandbox and create() builds the model; each test then calls bootstrap or load and checks the
 * model's state, the preferences reread from disk, and how many colours a small frame contains.
 * LaunchSelection sets a process-wide static, so it must be built before the model and it resets
 * the static when the test ends.
 */
#include "GLModel.h"

#include "AnatomyCore/Database/AnatomyDB.h"
#include "AnatomyCore/Pack/MeshPack.h"
#include "AnatomyCore/Storage/AppPaths.h"
#include "AnatomyRender/AnatomyRenderer.h"
#include "AnatomyRender/AnatomyScene.h"
#include "AnatomyRender/OffscreenGLContext.h"

#include <epoxy/gl.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <set>

using namespace morvena;
using namespace morvena::test;
using Field = AppModel::Field;
using namespace std::chrono_literals;

namespace {

// Only this dataset has a muscular concept, so switching from it to datasetB changes the default
// visible systems.
const TestDataset datasetA = boxDataset("a",
    {{"FMA1", AnatomySystem::skeletal}, {"FMA2", AnatomySystem::muscular},
        {"SHARED", AnatomySystem::skeletal}});
// The shared concept sits at another index; no muscles.
const TestDataset datasetB
    = boxDataset("b", {{"FMA9", AnatomySystem::skeletal}, {"SHARED", AnatomySystem::skeletal}});

// The number of distinct colours in a 64 × 64 rendering seen from the front, where one
// model unit is one pixel (the boxes' own layout): 1 is background only.
std::size_t colourCount(AppModel& model, OffscreenGLContext& context)
{
    // The renderer issues GL calls, so this context must be current before the camera is set or an
    // image is read back.
    context.makeCurrent();
    auto& renderer = *model.renderer();
    OrbitCamera camera;
    // The radius is clamped to at least 1, so a pack with a tiny or zero radius still gives the
    // camera a positive scene radius.
    camera.sceneRadius = std::max(1.0f, model.pack()->radius());
    // Half the image height divided by tan(fovY/2) makes the visible height 64 units at the
    // target, which is one unit per pixel. For example, with fovY at 60° this gives 32 / 0.577 ≈
    // 55.4.
    camera.distance = 32 / std::tan(camera.fovY / 2);
    renderer.setCamera(camera);
    // If no image comes back, the loop guard below skips every row and the function returns 0,
    // which is less than the "background only" value of 1.
    auto image = renderer.renderImage(64, 64);
    std::set<std::uint32_t> colours;
    for (int y = 0; image && y < image->height; ++y)
        for (int x = 0; x < image->width; ++x) {
            const auto* p = image->pixel(x, y);
            // Only red, green and blue form the key, so pixels that differ only in alpha count as
            // one colour.
            colours.insert(std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16);
        }
    return colours.size();
}

// Restores the process-wide launch selection when the test ends.
struct LaunchSelection {
    // This is a static shared by every model. The destructor clears it even when an ASSERT leaves
    // the test early, so later tests start with no launch selection.
    explicit LaunchSelection(std::string conceptID) { AppModel::selectOnLaunch = std::move(conceptID); }
    ~LaunchSelection() { AppModel::selectOnLaunch.reset(); }
};

} // namespace

TEST(AppModelBootstrap, loadsTheLastDatasetWhenInstalledElseTheNewestImport)
{
    struct Case {
        std::string lastDatasetID;
        bool installed;
        std::optional<std::string> loaded;
    };
    // "gone" and "" are not installed datasets, so both fall back to b, the newer import. When
    // nothing is installed, even a valid last ID leaves the model with no dataset.
    const Case cases[] = {
        {"a", true, "a"},
        {"gone", true, "b"}, // no longer installed
        {"", true, "b"},
        {"a", false, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lastDatasetID);
        GLModel fixture;
        if (c.installed) {
            // The durations give the imports different ages; b is the more recent one, so it is
            // the newest import that the fallback must choose.
            fixture.install(datasetA, 48h);
            fixture.install(datasetB, 1h);
        }
        fixture.sandbox.preferences->setLastDatasetID(c.lastDatasetID, DatasetManifest::isInstalled);
        auto& model = fixture.create();
        model.bootstrap();
        // With nothing loaded, the model reports NoDataset and has no renderer at all.
        if (!c.loaded) {
            EXPECT_TRUE(holds<AppModel::NoDataset>(model));
            EXPECT_EQ(model.renderer(), nullptr);
            continue;
        }
        ASSERT_TRUE(holds<AppModel::Ready>(model)) << failure(model);
        EXPECT_EQ(model.manifest()->id, *c.loaded);
        // Rereading the preferences from disk shows that the chosen dataset was also written back
        // as the last one.
        EXPECT_EQ(fixture.sandbox.reread().lastDatasetID(), *c.loaded);
        // Both installed datasets are listed, whichever of them was loaded.
        EXPECT_EQ(model.installedDatasets().size(), 2u);
    }
}

TEST(AppModelLoading, aFailedLoadKeepsTheLoadedDatasetDrawing)
{
    GLModel fixture;
    fixture.install(datasetA);
    auto& model = fixture.create();
    model.load("a");
    ASSERT_TRUE(holds<AppModel::Ready>(model)) << failure(model);
    // The shared objects are captured here so the failed load can be checked to keep these very
    // instances, not equal copies.
    const auto pack = model.pack();
    const auto db = model.db();
    const auto scene = model.scene();
    const auto renderer = model.renderer();

    model.load("missing");

    EXPECT_TRUE(holds<AppModel::Failed>(model));
    EXPECT_EQ(model.pack(), pack);
    EXPECT_EQ(model.db(), db);
    EXPECT_EQ(model.scene(), scene);
    EXPECT_EQ(model.renderer(), renderer);
    EXPECT_EQ(model.manifest()->id, "a");
    EXPECT_EQ(fixture.sandbox.reread().lastDatasetID(), "a");
    // The kept renderer still draws the old pack: more than the background colour appears.
    EXPECT_GT(colourCount(model, fixture.context), 1u);

    // A pack whose bounds are not numbers would open into an empty viewport.
    fixture.install(boxDataset("nan", {{"N1", AnatomySystem::skeletal}}));
    // This overwrites the 4 bytes at offset 32 with NaN. The pack then still opens, and only its
    // bounds are invalid.
    auto bytes = readFile(AppPaths::packURL("nan"));
    const float nan = NAN;
    std::memcpy(bytes.data() + 32, &nan, sizeof nan); // the header's lower bound
    writeFile(AppPaths::packURL("nan"), bytes);
    model.load("nan");
    // The message names the dataset and the verify command. The pointer check below shows the
    // previous pack stays loaded.
    EXPECT_EQ(failure(model),
        "Il dataset nan non è utilizzabile: i limiti del pack non sono numeri finiti (NaN o infinito). "
        "Per i dettagli: mrvtool verify --id nan");
    EXPECT_EQ(model.pack(), pack);
}

TEST(AppModelLoading, anotherDatasetStartsWithoutTheOldStructuresOrView)
{
    GLModel fixture;
    fixture.install(datasetA);
    fixture.install(datasetB);
    auto& model = fixture.create();
    model.load("a");
    // This viewport belongs to the renderer of dataset a. The end of the test checks that loading
    // b detaches it.
    FakeViewport view(model);
    model.viewportReady(view.handle);

    AnatomyViewState state;
    state.visibleSystems = {1, 2};
    state.systemOpacity = {{"1", 0.5f}};
    state.hiddenStructures = {"FMA1"};
    state.isolatedStructures = {"FMA2"};
    state.selected = {"FMA1", "FMA2"};
    state.clipEnabled = true;
    state.clipAxis = 1;
    state.clipOffset = 12;
    state.clipFlipped = true;
    state.explode = 0.4f;
    // Every field of the view state is set away from its default, so each reset checked below is
    // visible.
    model.apply(state);
    model.setNoteDraft("appunto");
    ASSERT_EQ(model.selectedIndices().size(), 2u);
    ASSERT_TRUE(model.isolationActive());
    ASSERT_EQ(model.hiddenCount(), 1);

    // The log records only the field changes made from here on, that is, those caused by loading
    // b.
    ChangeLog log(model);
    const int redrawsBefore = view.redraws;
    model.load("b");

    ASSERT_TRUE(holds<AppModel::Ready>(model)) << failure(model);
    EXPECT_TRUE(model.selectedIndices().empty());
    EXPECT_TRUE(model.selection().empty());
    EXPECT_EQ(model.noteDraft(), "");
    EXPECT_EQ(model.hiddenCount(), 0);
    EXPECT_FALSE(model.isolationActive());
    EXPECT_FALSE(model.clipEnabled());
    EXPECT_EQ(model.clipOffset(), 0);
    EXPECT_FALSE(model.clipFlipped());
    EXPECT_EQ(model.clipAxis(), ClipAxis::sagittal);
    // Draw statistics start from a default value with the new renderer.
    EXPECT_EQ(model.stats(), RenderStats {});
    // B has no muscles: the default systems change, so no preset is active any more.
    EXPECT_EQ(model.activePreset(), std::nullopt);
    EXPECT_EQ(model.visibleSystems(), std::set {AnatomySystem::skeletal});
    EXPECT_TRUE(model.systemOpacity().empty());
    EXPECT_EQ(model.explode(), 0);

    const auto& scene = *model.scene();
    EXPECT_EQ(scene.systemOpacity, model.systemOpacity());
    EXPECT_EQ(scene.explode, 0);
    EXPECT_EQ(scene.clip, std::nullopt);
    EXPECT_TRUE(scene.selected.empty());
    EXPECT_EQ(scene.visibleSystems, model.visibleSystems());

    // The renderer changes exactly once during the switch.
    EXPECT_EQ(log.count(Field::renderer), 1);
    // The old view is let go: nothing is drawn through it any more.
    EXPECT_EQ(view.redraws, redrawsBefore);
    model.redraw();
    EXPECT_EQ(view.redraws, redrawsBefore);
}

// When every structure is unclassified, no system is visible by default, but systemCounts still
// counts both structures under unclassified.
TEST(AppModelLoading, aDatasetWithoutClassifiedStructuresShowsNoSystem)
{
    GLModel fixture;
    fixture.install(
        boxDataset("u", {{"U1", AnatomySystem::unclassified}, {"U2", AnatomySystem::unclassified}}));
    auto& model = fixture.create();
    model.load("u");
    ASSERT_TRUE(holds<AppModel::Ready>(model)) << failure(model);
    EXPECT_TRUE(model.visibleSystems().empty());
    EXPECT_TRUE(model.scene()->visibleSystems.empty());
    EXPECT_EQ(
        model.systemCounts(), (std::map<AnatomySystem, std::int64_t> {{AnatomySystem::unclassified, 2}}));
}

// Each dataset opens with its own last view and level of peeled layers. One shown for
// the first time opens with its default systems, framed whole, and every layer: nothing
// of the view of the dataset shown before goes into it, not even where the two have no
// system in common.
TEST(AppModelLoading, eachDatasetOpensWithItsOwnLastViewElseItsDefaults)
{
    using enum AnatomySystem;
    GLModel fixture;
    fixture.install(boxDataset("braccio", {{"ARM1", unclassified}, {"ARM2", unclassified}}));
    fixture.install(boxDataset("prova", {{"FEMUR", skeletal}, {"HEART", cardiac}}));
    // This view is stored for "braccio" together with its origin, as a previous run would have
    // left it.
    AnatomyViewState stored; // as a run before left "braccio"
    stored.cameraTarget = {1, 2, 3};
    stored.cameraDistance = 77;
    stored.visibleSystems = {rawValue(unclassified)};
    stored.selected = {"ARM1"};
    fixture.sandbox.preferences->setLastView(
        "braccio", {stored, installedOrigin("braccio"), 0}, DatasetManifest::isInstalled);
    fixture.sandbox.preferences->setGhostOpacity(3); // damaged by hand: clamped
    auto& model = fixture.create();
    model.load("braccio");
    ASSERT_TRUE(holds<AppModel::Ready>(model)) << failure(model);
    EXPECT_EQ(model.renderer()->camera().target, (Float3 {1, 2, 3}));
    EXPECT_TRUE(model.cameraIsPlaced());
    EXPECT_EQ(model.scene()->ghostAlpha, 1.0f);
    model.showAllSystems();
    model.selectConcept("ARM2", true);
    model.setOpacity(0.5f, unclassified);
    model.setExplode(0.4f);
    model.setClip(true, ClipAxis::frontal, 3.0f);
    model.setLayerDepthMin(5);
    auto camera = model.renderer()->camera();
    camera.target = {4, 5, 6};
    camera.yaw = 0.5f;
    model.renderer()->setCamera(camera);
    // This snapshot covers everything changed above, so returning to braccio can be compared field
    // by field.
    const auto left = model.currentViewState();

    model.load("prova");
    ASSERT_TRUE(holds<AppModel::Ready>(model)) << failure(model);
    // prova has never been shown, so it gets no camera and no selection from braccio. Its default
    // is skeletal only, and its layer depth is 0.
    EXPECT_FALSE(model.cameraIsPlaced());
    EXPECT_EQ(model.visibleSystems(), std::set {skeletal});
    EXPECT_EQ(model.scene()->visibleSystems, model.visibleSystems());
    EXPECT_EQ(model.layerDepthMin(), 0);
    EXPECT_EQ(model.scene()->layerDepthMin, 0);
    FakeViewport view(model);
    model.viewportReady(view.handle);
    // The framing animation must end exactly where frameAll with aspect 1 puts the camera.
    const auto framed = fixture.finishCameraMove();
    model.renderer()->frameAll(1, false);
    EXPECT_EQ(framed, model.renderer()->camera());
    EXPECT_GT(colourCount(model, fixture.context), 1u) << "the femur is drawn";

    model.load("braccio");
    ASSERT_TRUE(holds<AppModel::Ready>(model)) << failure(model);
    EXPECT_TRUE(model.cameraIsPlaced());
    // Coming back restores braccio's own last view exactly, including the moved camera and the
    // peeled-layer level.
    EXPECT_EQ(model.currentViewState(), left);
    EXPECT_EQ(model.layerDepthMin(), 5);

    // The window closes; the next run finds the level it left.
    model.persistViewState();
    fixture.model.reset();
    auto& next = fixture.create();
    next.bootstrap();
    ASSERT_EQ(next.loadedDatasetID(), "braccio");
    EXPECT_EQ(next.scene()->layerDepthMin, 5);
}

// An earlier version's one view, without an origin, is that of the dataset it names as
// shown last. Gone since, its view reaches no other, in this run or the next, even
// after a run that ended without writing what it showed.
TEST(AppModelLoading, anEarlierVersionsViewOfARemovedDatasetReachesNoOther)
{
    using enum AnatomySystem;
    GLModel fixture;
    fixture.install(boxDataset("prova", {{"FEMUR", skeletal}, {"HEART", cardiac}}));
    AnatomyViewState braccio;
    braccio.visibleSystems = {rawValue(unclassified)};
    // The settings are written in the older format: one lastViewState with no origin, naming a
    // dataset that is not installed.
    writeFile(fixture.sandbox.settingsFile,
        nlohmann::json {{"lastDatasetID", "braccio"}, {"lastViewState", braccio.encodedString()}}.dump());
    // Each run rebuilds the preferences from the file, so the second run reads whatever the first
    // one wrote, or failed to write.
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        fixture.model.reset();
        fixture.sandbox.preferences = std::make_unique<Preferences>(fixture.sandbox.settingsFile);
        auto& model = fixture.create();
        model.bootstrap();
        ASSERT_TRUE(holds<AppModel::Ready>(model)) << failure(model);
        // prova opens with its own default of skeletal only, not the unclassified system stored
        // for the missing braccio.
        EXPECT_EQ(model.visibleSystems(), std::set {skeletal});
        EXPECT_FALSE(model.cameraIsPlaced());
    }
}

TEST(AppModelLoading, theLaunchSelectionIsSelectedInEveryDatasetThatHasIt)
{
    GLModel fixture;
    fixture.install(datasetA);
    fixture.install(datasetB);
    fixture.install(boxDataset("c", {{"OTHER", AnatomySystem::skeletal}}));
    LaunchSelection launch("SHARED");
    auto& model = fixture.create();

    // SHARED sits at a different index in a and in b. The launch selection resolves it by concept
    // ID in each dataset and places the camera on it.
    for (const auto* id : {"a", "b"}) {
        SCOPED_TRACE(id);
        model.load(id);
        ASSERT_TRUE(holds<AppModel::Ready>(model)) << failure(model);
        EXPECT_EQ(model.selectedIndices(), std::vector {fixture.indexOf("SHARED")});
        EXPECT_EQ(model.scene()->selected.members().size(), 1u);
        EXPECT_TRUE(model.cameraIsPlaced());
    }
    // c has no SHARED concept, so nothing is selected and the camera stays unplaced.
    model.load("c");
    EXPECT_TRUE(model.selectedIndices().empty());
    EXPECT_FALSE(model.cameraIsPlaced());
}

TEST(AppModelSearch, countsUserPerceivedCharactersAndSearchesAgainOnAnEqualText)
{
    GLModel fixture;
    const auto folder = fixture.sandbox.install(datasetA);
    auto& model = fixture.create();
    model.load("a");
    ChangeLog log(model);

    // After trimming, "e" plus a combining acute accent counts as one character, and that search
    // returns nothing.
    model.setSearchText(" e\u0301 "); // one character after trimming
    EXPECT_TRUE(model.searchResults().empty());
    model.setSearchText("box");
    EXPECT_EQ(model.searchResults().size(), 3u);

    AnatomyStructure added;
    added.conceptID = "NEW";
    added.nameEN = "box new";
    // The row is written to the database file directly, bypassing the model. Searching the same
    // text again must query the database anew.
    AnatomyDB(folder / "anatomy.sqlite").insert(std::span(&added, 1));
    log.clear();
    model.setSearchText("box");
    EXPECT_EQ(model.searchResults().size(), 4u);
    // Only the results changed; the unchanged search text produces no notification.
    EXPECT_EQ(log.fields, std::vector {Field::searchResults});
}

TEST(AppModelStatistics, onlyTheCurrentRendererOfALivingModelReports)
{
    GLModel fixture;
    fixture.install(datasetA);
    fixture.install(datasetB);
    auto& model = fixture.create();
    model.load("a");
    const auto first = model.renderer();
    ChangeLog log(model);

    // Statistics from a drawn frame are posted, not applied at once. runPostedCalls delivers them.
    drawFrame(*first, fixture.context);
    EXPECT_EQ(log.count(Field::stats), 0); // posted, not yet delivered
    runPostedCalls();
    EXPECT_EQ(log.count(Field::stats), 1);
    EXPECT_GT(model.stats().drawCalls, 0);

    model.load("b");
    const auto second = model.renderer();
    log.clear();
    // After the switch to b, frames from the old renderer must not change the model's statistics.
    drawFrame(*first, fixture.context);
    runPostedCalls();
    EXPECT_EQ(log.count(Field::stats), 0);
    EXPECT_EQ(model.stats(), RenderStats {});

    drawFrame(*second, fixture.context);
    // The model is destroyed between two frames. The statistics posted afterwards must be dropped,
    // not delivered to the freed model.
    fixture.model.reset();
    drawFrame(*second, fixture.context);
    runPostedCalls(); // must reach no model
}
