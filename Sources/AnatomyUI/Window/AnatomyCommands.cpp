/*
 * Builds the File, Vista and Anatomia menus into a menu bar and ties each item to a Command.
 * remember() gives each item its shared shortcut with window scope and records it in actions_.
 * addToggle() also records the model getter that decides the item's check mark. Each slot reads
 * model_ when it is triggered, so setModel() can switch the target model without rebuilding any
 * menu; it reconnects to that model's changed signal and calls refresh(). refresh() must run only
 * after every menu exists, since action() uses map::at and throws for a command that was never
 * remembered.
 */
#include "AnatomyUI/Window/AnatomyCommands.h"

#include "AnatomyUI/Model/AppModel.h"
#include "AnatomyUI/Window/ViewMenu.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace morvena {

namespace {

using Command = AnatomyCommands::Command;

// Matched by index to the actions ViewMenu::addPresets returns, so this list must follow the order
// in which it adds them and hold at least as many entries.
constexpr Command presetCommands[] = {Command::anterior, Command::posterior, Command::left, Command::right,
    Command::superior, Command::inferior};

} // namespace

AnatomyCommands::AnatomyCommands(QMenuBar& menuBar, std::function<void()> quit, QObject* parent)
    : QObject(parent)
{
    addFileMenu(menuBar, std::move(quit));
    addViewMenu(menuBar);
    addAnatomyMenu(menuBar);
    // With no model yet, this enables every item, disables the export and leaves every toggle
    // unchecked.
    refresh();
}

void AnatomyCommands::setModel(QPointer<AppModel> model)
{
    // Dropping the old connection first stops a replaced model from still triggering refreshes.
    disconnect(modelConnection_);
    model_ = model;
    if (model_)
        modelConnection_ = connect(model_, &AppModel::changed, this, [this](AppModel::Field field) {
            using Field = AppModel::Field;
            // Only these fields lead to a refresh; a change to any other field leaves the menus as
            // they are.
            if (field == Field::showStatistics || field == Field::measureMode || field == Field::phase
                || field == Field::datasetSetupShown || field == Field::renderer)
                refresh();
        });
    refresh();
}

void AnatomyCommands::remember(Command command, QAction* action)
{
    action->setShortcut(shortcut(command));
    // Window scope makes the shortcut fire only while this item's window is active.
    action->setShortcutContext(Qt::WindowShortcut);
    // A second call for the same command replaces the earlier action in the map.
    actions_[command] = action;
}

void AnatomyCommands::addFileMenu(QMenuBar& menuBar, std::function<void()> quit)
{
    auto* menu = menuBar.addMenu("File");
    auto* openDataset = menu->addAction("Apri o importa un dataset…");
    connect(openDataset, &QAction::triggered, this, [this] {
        if (model_)
            model_->showDatasetSetup();
    });
    remember(Command::openDataset, openDataset);
    auto* exportImage = menu->addAction("Esporta immagine…");
    connect(exportImage, &QAction::triggered, this, [this] {
        if (model_)
            model_->exportScreenshot(2);
    });
    remember(Command::exportImage, exportImage);
    menu->addSeparator();
    auto* quitAction = menu->addAction("Esci");
    quitAction->setMenuRole(QAction::QuitRole);
    connect(quitAction, &QAction::triggered, this, [quit = std::move(quit)] {
        // An empty quit function is allowed; the item then does nothing.
        if (quit)
            quit();
    });
    remember(Command::quit, quitAction);
}

void AnatomyCommands::addViewMenu(QMenuBar& menuBar)
{
    auto* menu = menuBar.addMenu("Vista");
    // Returns the current model, possibly null, at each call, so items built now act on whatever
    // model setModel() hands over later.
    ViewMenu::ModelSource source = [this] { return model_.data(); };
    auto presets = ViewMenu::addPresets(*menu, source);
    for (int i = 0; i < presets.size(); ++i)
        remember(presetCommands[i], presets[i]);
    menu->addSeparator();
    remember(Command::frameAll, ViewMenu::addItem(*menu, "Inquadra tutto", source, &AppModel::frameAll));
    remember(Command::focusSelection,
        ViewMenu::addItem(*menu, "Centra la selezione", source, &AppModel::focusSelection));
    remember(
        Command::resetView, ViewMenu::addItem(*menu, "Ripristina la vista", source, &AppModel::resetAll));
    menu->addSeparator();
    addToggle(*menu, Command::statistics, "Statistiche di rendering", &AppModel::showStatistics,
        &AppModel::setShowStatistics);
    menu->addSeparator();
    auto* sidebar = menu->addAction("Mostra barra laterale");
    sidebar->setCheckable(true);
    // Starts checked, as the window's sidebar starts shown; this menu does not connect it.
    sidebar->setChecked(true);
    remember(Command::sidebar, sidebar);
}

void AnatomyCommands::addAnatomyMenu(QMenuBar& menuBar)
{
    auto* menu = menuBar.addMenu("Anatomia");
    ViewMenu::ModelSource source = [this] { return model_.data(); };
    remember(Command::isolate,
        ViewMenu::addItem(*menu, "Isola la selezione", source, &AppModel::isolateSelection));
    remember(Command::endIsolation,
        ViewMenu::addItem(*menu, "Esci dall'isolamento", source, &AppModel::clearIsolation));
    remember(
        Command::hide, ViewMenu::addItem(*menu, "Nascondi la selezione", source, &AppModel::hideSelection));
    remember(Command::showHidden,
        ViewMenu::addItem(*menu, "Mostra tutte le strutture", source, &AppModel::showHidden));
    menu->addSeparator();
    remember(Command::showAllSystems,
        ViewMenu::addItem(*menu, "Mostra tutti i sistemi", source, &AppModel::showAllSystems));
    remember(Command::deselect, ViewMenu::addItem(*menu, "Deseleziona", source, &AppModel::clearSelection));
    menu->addSeparator();
    addToggle(*menu, Command::measure, "Misurazione", &AppModel::measureMode, &AppModel::setMeasureMode);
}

QAction* AnatomyCommands::addToggle(QMenu& menu, Command command, const QString& title,
    bool (AppModel::*read)() const, void (AppModel::*write)(bool))
{
    auto* action = menu.addAction(title);
    action->setCheckable(true);
    // The mark follows the model: a click only stores the negation, and refresh()
    // puts the mark back where the model says.
    connect(action, &QAction::triggered, this, [this, read, write] {
        if (model_)
            (model_.data()->*write)(!(model_.data()->*read)());
        // Runs even without a model, so the mark that Qt flipped on the click is set back to
        // unchecked.
        refresh();
    });
    remember(command, action);
    // Only commands added through addToggle() get their check mark set by refresh().
    toggles_[command] = read;
    return action;
}

void AnatomyCommands::refresh()
{
    // An import from the setup screen may replace the dataset behind it: nothing acts
    // on that dataset meanwhile.
    const bool covered = model_ && model_->setupCoversLoadedDataset();
    // All items except opening a dataset and quitting follow `covered`, including the sidebar
    // switch and the toggles.
    for (const auto& [command, item] : actions_)
        if (command != Command::openDataset && command != Command::quit)
            item->setEnabled(!covered);
    // The export also needs a model, unlike the other items, which simply do nothing without one.
    action(Command::exportImage)->setEnabled(model_ != nullptr && !covered);
    for (const auto& [command, read] : toggles_)
        action(command)->setChecked(model_ && (model_.data()->*read)());
}

} // namespace morvena
