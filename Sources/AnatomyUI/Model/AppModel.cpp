/*
 * Sets up the application model and carries out some of its simpler operations. The constructor
 * checks the required services, reads the stored settings and the installed datasets, wires hover
 * clearing to display changes, and registers itself as the current model. Setters store through
 * assign, which notifies only on a change, then run side effects such as the search or the scene
 * update. Applying presets, syncing the scene, redrawing, measuring the aspect and reaching the
 * renderer each fall back or do nothing without a dataset or viewport.
 */
#include "AnatomyUI/Model/AppModel.h"

#include "AnatomyCore/Storage/Preferences.h"
#include "AnatomyCore/Support/UnicodeText.h"
#include "AnatomyRender/AnatomyRenderer.h"
#include "AnatomyRender/AnatomyScene.h"
#include "AnatomyUI/Model/ShownText.h"

#include <algorithm>
#include <stdexcept>

namespace morvena {

namespace {

// The most hits asked of the database for one search.
constexpr std::int64_t searchResultLimit = 80;
// Shorter queries would match most of the body.
constexpr std::size_t shortestSearch = 2;
// Used when there is no view to measure, or it has no height yet.
constexpr float fallbackAspect = 1.4f;

// A QPointer becomes null when its model is destroyed, so current() never yields a dangling
// pointer.
QPointer<AppModel>& currentModel()
{
    static QPointer<AppModel> model;
    return model;
}

} // namespace

std::optional<std::string> AppModel::selectOnLaunch;

QPointer<AppModel> AppModel::current()
{
    return currentModel();
}

AppModel::AppModel(AppModelServices services, QObject* parent)
    : QObject(parent)
    , services_(std::move(services))
{
    // Checked before anything else, so a failed construction registers nothing as current.
    if (!services_.makeRenderer || !services_.makeCurrent)
        throw std::invalid_argument("AppModel needs makeRenderer and makeCurrent");
    if (!services_.now)
        services_.now = [] { return std::chrono::system_clock::now(); };
    const auto& settings = preferences();
    ghostOthers_ = settings.ghostOthersOnSelect();
    lodBias_ = settings.lodBias();
    // A stored value that names no known quality or palette falls back to the default.
    quality_ = renderQuality(settings.renderQuality()).value_or(RenderQuality::standard);
    backgroundPalette_
        = morvena::backgroundPalette(settings.backgroundPalette()).value_or(BackgroundPalette::neutro);
    showLabels_ = settings.showLabels();
    darkBackground_ = settings.darkBackground();
    showEyesAndTeeth_ = settings.showEyesAndTeeth();
    visibleSystems_ = defaultVisibleSystems();
    refreshInstalledDatasets(); // nothing is connected yet to hear of it
    // A structure no longer drawn, or moved, must not stay named under a still pointer:
    // the label goes, and the pointer's next move picks again.
    whenChanged({Field::visibleSystems, Field::isolationActive, Field::hiddenCount, Field::layerDepthMin,
                    Field::clipEnabled, Field::clipAxis, Field::clipOffset, Field::clipFlipped,
                    Field::showEyesAndTeeth, Field::explode},
        this, [this] { clearHover(); });
    // Set last, so current() only sees a fully built model; a later model replaces this one.
    currentModel() = this;
}

AppModel::~AppModel()
{
    // Before QObject's own destructor, which drops the results still queued.
    stopJobs();
}

void AppModel::whenChanged(
    std::initializer_list<Field> fields, QObject* receiver, std::function<void()> redraw)
{
    // The receiver is the connection's context, so Qt disconnects it when the receiver is
    // destroyed. The field list is copied because the initializer_list's storage ends with this
    // call.
    connect(this, &AppModel::changed, receiver,
        [watched = std::vector<Field>(fields), redraw = std::move(redraw)](Field field) {
            if (std::ranges::find(watched, field) != watched.end())
                redraw();
        });
}

Preferences& AppModel::preferences() const
{
    // The injected preferences when the services give them, the shared ones otherwise.
    return services_.preferences ? *services_.preferences : Preferences::shared();
}

void AppModel::setSearchText(std::string text)
{
    assign(searchText_, std::move(text), Field::searchText);
    // Runs even when assign saw no change, so the results always come from the current database.
    runSearch();
}

void AppModel::setNoteDraft(std::string text)
{
    assign(noteDraft_, std::move(text), Field::noteDraft);
}

void AppModel::setShowStatistics(bool show)
{
    assign(showStatistics_, show, Field::showStatistics);
}

void AppModel::setShowLabels(bool show)
{
    assign(showLabels_, show, Field::showLabels);
}

void AppModel::setDarkBackground(bool dark)
{
    assign(darkBackground_, dark, Field::darkBackground);
}

void AppModel::setShowEyesAndTeeth(bool show)
{
    assign(showEyesAndTeeth_, show, Field::showEyesAndTeeth);
    applyAlwaysVisible();
}

void AppModel::setMeasureMode(bool measuring)
{
    assign(measureMode_, measuring, Field::measureMode);
}

void AppModel::runSearch()
{
    std::vector<AnatomyDB::SearchHit> results;
    if (db_) {
        // Example: "  a " trims to "a", one character, below the minimum of 2, so it gives no
        // results; "ab" searches. Without a database the results are empty too.
        auto query = UnicodeText::trimmingBlanksAndLineBreaks(searchText_);
        if (UnicodeText::characterCount(query) >= shortestSearch)
            results = ShownText::each(db_->search(query, searchResultLimit), ShownText::hit);
    }
    assign(searchResults_, std::move(results), Field::searchResults);
}

void AppModel::apply(SystemPreset preset)
{
    auto [systems, faded] = configuration(preset);
    auto present = withStructures(systems);
    // Example: preset systems {A, B} with counts A=12 and B=0 show {A}. If none of them has
    // structures, all the preset's systems are kept.
    assign(visibleSystems_, present.empty() ? std::move(systems) : std::move(present), Field::visibleSystems);
    assign(systemOpacity_, std::move(faded), Field::systemOpacity);
    // Reads the members because the local sets were moved into them.
    applyToScene(visibleSystems_, systemOpacity_);
    assign(activePreset_, std::optional(preset), Field::activePreset);
    redraw();
}

std::set<AnatomySystem> AppModel::withStructures(const std::set<AnatomySystem>& systems) const
{
    std::set<AnatomySystem> present;
    for (auto system : systems)
        if (auto count = systemCounts_.find(system); count != systemCounts_.end() && count->second > 0)
            present.insert(system);
    return present;
}

void AppModel::applyToScene(
    const std::set<AnatomySystem>& systems, const std::map<AnatomySystem, float>& opacity)
{
    // Without a dataset, only the model's values change.
    if (!scene_)
        return;
    scene_->visibleSystems = systems;
    scene_->systemOpacity = opacity;
}

void AppModel::redraw()
{
    // A viewport that is gone, or that has no redraw callback, is skipped.
    if (auto view = metalView_.lock(); view && view->requestRedraw)
        view->requestRedraw();
}

float AppModel::aspect() const
{
    auto view = metalView_.lock();
    if (!view || !view->boundsSize)
        return fallbackAspect;
    auto size = view->boundsSize();
    // Example: 1200x800 gives 1.5. A height of 1 or less gives the fallback, which also avoids
    // dividing by zero.
    return size.y > 1 ? size.x / size.y : fallbackAspect;
}

AnatomyRenderer* AppModel::currentRenderer()
{
    if (!renderer_)
        return nullptr;
    // The context is made current on every call, so whatever the caller does next with the
    // renderer finds it current.
    services_.makeCurrent();
    return renderer_.get();
}

} // namespace morvena
