/*
 * Builds the toolbar row from left to right: the sidebar switch, isolate, end isolation and hide,
 * focus ghosting, a Vista drop-down, an expanding spacer and the inspector switch. The action
 * items call the model through a QPointer and do nothing without one. The two column switches only
 * pass on their toggled state as signals for the window. Every entry of the row, separators and
 * spacer included, is kept in rowItems_, so refresh() can hide the whole row until a loaded
 * dataset is shown. refresh() also reads the selection, isolation and ghosting to set enabled
 * states and the focus icon.
 */
#include "AnatomyUI/Window/MainToolbar.h"

#include "AnatomyUI/Look/IconRegistry.h"
#include "AnatomyUI/Model/AppModel.h"
#include "AnatomyUI/Window/ViewMenu.h"

#include <QMenu>
#include <QToolButton>

namespace morvena {

MainToolbar::MainToolbar(QPointer<AppModel> model, QWidget* parent)
    : QToolBar(parent)
    , model_(model)
{
    setMovable(false);
    setFloatable(false);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setIconSize(QSize(18, 18));
    setContextMenuPolicy(Qt::PreventContextMenu);

    // Where the split view keeps its own switch: leading, over the sidebar.
    auto* sidebar = addColumnSwitch(Item::sidebar, "Barra laterale", "sidebar.leading");
    // toggled fires for clicks and also for setSidebarShown() whenever the checked state changes.
    connect(sidebar, &QAction::toggled, this, &MainToolbar::sidebarToggled);
    rowItems_.append(addSeparator());
    auto* isolate
        = addItem(Item::isolate, "Isola", "square.on.square.dashed", "Mostra solo la selezione (I)");
    connect(isolate, &QAction::triggered, this, [this] {
        if (model_)
            model_->isolateSelection();
    });
    auto* endIsolation
        = addItem(Item::endIsolation, "Fine isolamento", "square.on.square", "Esci dall'isolamento");
    connect(endIsolation, &QAction::triggered, this, [this] {
        if (model_)
            model_->clearIsolation();
    });
    auto* hide = addItem(Item::hide, "Nascondi", "eye.slash", "Nascondi la selezione (H)");
    connect(hide, &QAction::triggered, this, [this] {
        if (model_)
            model_->hideSelection();
    });
    rowItems_.append(addSeparator());
    auto* focus
        = addItem(Item::focus, "Focus", "circle.dotted.circle", "Sfuma ciò che non è selezionato (G)");
    connect(focus, &QAction::triggered, this, [this] {
        if (model_)
            model_->setGhostOthers(!model_->ghostOthers());
    });
    addViewMenu();
    addSpacer();
    auto* inspector = addColumnSwitch(Item::inspector, "Scheda anatomica", "sidebar.trailing");
    connect(inspector, &QAction::toggled, this, &MainToolbar::inspectorToggled);

    // The row's height with its items, kept while they are hidden.
    setMinimumHeight(sizeHint().height());
    // Must come after the height is measured, since it may hide every item and the row would then
    // shrink.
    refresh();
}

QAction* MainToolbar::addItem(Item item, const char* label, const char* symbol, const char* tooltip)
{
    auto* action = addAction(IconRegistry::shared().icon(symbol), label);
    // An empty tooltip leaves Qt's default, which derives from the label.
    if (*tooltip)
        action->setToolTip(tooltip);
    actions_[item] = action;
    rowItems_.append(action);
    return action;
}

QAction* MainToolbar::addColumnSwitch(Item item, const char* label, const char* symbol)
{
    auto* action = addItem(item, label, symbol, "");
    action->setCheckable(true);
    // Starts checked, as both columns start shown.
    action->setChecked(true);
    return action;
}

void MainToolbar::addViewMenu()
{
    viewButton_ = new QToolButton(this);
    viewButton_->setIcon(IconRegistry::shared().icon("cube"));
    viewButton_->setText("Vista");
    viewButton_->setToolTip("Vista");
    // InstantPopup opens the menu on any press; the button has no action of its own.
    viewButton_->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(viewButton_); // owned by the button
    ViewMenu::ModelSource source = [this] { return model_.data(); };
    ViewMenu::addPresets(*menu, source);
    menu->addSeparator();
    ViewMenu::addItem(*menu, "Inquadra tutto", source, &AppModel::frameAll);
    ViewMenu::addItem(*menu, "Ripristina la vista", source, &AppModel::resetAll);
    viewButton_->setMenu(menu);
    // The returned action stands for the button in the row, so hiding it in refresh() hides the
    // button.
    auto* action = addWidget(viewButton_);
    actions_[Item::view] = action;
    rowItems_.append(action);
}

void MainToolbar::addSpacer()
{
    auto* spacer = new QWidget(this);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    rowItems_.append(addWidget(spacer));
}

void MainToolbar::refresh()
{
    // Without a model, or without a shown dataset, every item of the row is hidden.
    const bool ready = model_ && model_->showsLoadedDataset();
    for (auto* item : rowItems_)
        item->setVisible(ready);
    // Without a model, enabled states and the focus icon keep whatever they last were.
    if (!model_)
        return;
    // Isolate and hide need a selection: an empty selection disables both.
    const bool selected = !model_->selection().empty();
    action(Item::isolate)->setEnabled(selected);
    action(Item::hide)->setEnabled(selected);
    action(Item::endIsolation)->setEnabled(model_->isolationActive());
    action(Item::focus)
        ->setIcon(IconRegistry::shared().icon(
            model_->ghostOthers() ? "circle.dotted.circle.fill" : "circle.dotted.circle"));
}

void MainToolbar::setInspectorShown(bool shown)
{
    // setChecked emits toggled only on a change, and ContentView's early return stops the echo
    // that follows.
    action(Item::inspector)->setChecked(shown);
}

void MainToolbar::setSidebarShown(bool shown)
{
    action(Item::sidebar)->setChecked(shown);
}

} // namespace morvena
