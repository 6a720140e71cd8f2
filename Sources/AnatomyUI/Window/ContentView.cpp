/*
 * Lays out the body of the main window around an AppModel it owns: a toolbar above a splitter
 * holding a sidebar stack, a detail stack and an inspector. The model's changed signal drives page
 * switching, title updates and toolbar refreshes. showPhase() decides what both stacks show from
 * the phase and from whether a loaded dataset is shown. It builds the ready page through
 * rebuildReadyPage() whenever the renderer differs from the one the page was built around, and it
 * makes or retires the setup page. Replaced pages are deleted later instead of at once, and the
 * model is bootstrapped only on the first showing that is not spontaneous.
 */
#include "AnatomyUI/Window/ContentView.h"

#include "AnatomyUI/Inspector/InspectorView.h"
#include "AnatomyUI/Look/Theme.h"
#include "AnatomyUI/Setup/DatasetSetupView.h"
#include "AnatomyUI/Sidebar/SidebarView.h"
#include "AnatomyUI/Viewport/AnatomyMetalView.h"
#include "AnatomyUI/Viewport/ViewportContainer.h"
#include "AnatomyUI/Window/Diagnostics.h"
#include "AnatomyUI/Window/MainToolbar.h"
#include "AnatomyUI/Window/WindowTitle.h"

#include <QLabel>
#include <QProgressBar>
#include <QShowEvent>
#include <QSplitter>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <malloc.h>

#include <cstdlib>

namespace morvena {

namespace {

// A side column's width range in pixels: the smallest, the starting and the largest width.
struct ColumnWidths {
    int minimum, ideal, maximum;
};
// The ideal widths size the splitter's first layout.
constexpr ColumnWidths sidebarWidths {238, 272, 400};
constexpr ColumnWidths inspectorWidths {286, 322, 460};

// A side column: its width range, on the slightly lifted colour of side panes.
void makeSideColumn(QWidget& column, ColumnWidths widths)
{
    column.setMinimumWidth(widths.minimum);
    column.setMaximumWidth(widths.maximum);
    QPalette palette = column.palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::AlternateBase));
    column.setPalette(palette);
    column.setAutoFillBackground(true);
}

QLabel* makeText(const QString& text, Theme::TextStyle style, Theme::Foreground level, QWidget* parent)
{
    auto* label = new QLabel(text, parent); // owned by parent
    label->setFont(Theme::font(style));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Theme::foreground(palette, level));
    label->setPalette(palette);
    return label;
}

// The sidebar while no dataset is shown; `noDataset` receives the line that says none is loaded.
QWidget* makeSidebarPlaceholder(QLabel*& noDataset, QWidget* parent)
{
    auto* page = new QWidget(parent);
    page->setMinimumWidth(240);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);
    column->addWidget(makeText("Morvena", Theme::TextStyle::headline, Theme::Foreground::primary, page));
    // The label is handed back through the reference so the view can hide it later.
    noDataset
        = makeText("Nessun dataset caricato.", Theme::TextStyle::callout, Theme::Foreground::secondary, page);
    column->addWidget(noDataset);
    column->addStretch();
    return page;
}

QWidget* makeLoadingPage(QWidget* parent)
{
    auto* page = new QWidget(parent);
    auto* column = new QVBoxLayout(page);
    column->addStretch();
    auto* progress = new QProgressBar(page);
    // A range of 0 to 0 makes QProgressBar show a busy indicator instead of a percentage.
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setFixedWidth(220);
    column->addWidget(progress, 0, Qt::AlignHCenter);
    auto* label = makeText(
        "Caricamento del dataset anatomico…", Theme::TextStyle::callout, Theme::Foreground::secondary, page);
    column->addWidget(label, 0, Qt::AlignHCenter);
    column->addStretch();
    return page;
}

} // namespace

ContentView::ContentView(AppModelServices services, QWidget* parent)
    : QWidget(parent)
    , model_(std::make_unique<AppModel>(std::move(services)))
{
    setMinimumSize(minimumWidth, minimumHeight);
    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    toolbar_ = new MainToolbar(model_.get(), this);
    rows->addWidget(toolbar_);
    splitter_ = new QSplitter(Qt::Horizontal, this);
    splitter_->setChildrenCollapsible(false);
    splitter_->setHandleWidth(1);
    // The handle colour is written as #AARRGGBB, so the divider, one pixel wide, keeps the
    // colour's transparency.
    splitter_->setStyleSheet(
        QStringLiteral("QSplitter::handle { background: %1; }")
            .arg(Theme::foreground(palette(), Theme::Foreground::quaternary).name(QColor::HexArgb)));
    splitter_->addWidget(makeSidebarColumn());
    splitter_->addWidget(makeDetailColumn());
    splitter_->addWidget(makeInspectorColumn());
    // Only the detail column, at index 1, takes extra width when the window grows.
    splitter_->setStretchFactor(1, 1);
    // At the minimum width of 1120 this gives 272, 526 (1120 − 272 − 322) and 322.
    splitter_->setSizes({sidebarWidths.ideal, minimumWidth - sidebarWidths.ideal - inspectorWidths.ideal,
        inspectorWidths.ideal});
    rows->addWidget(splitter_, 1);

    connect(toolbar_, &MainToolbar::inspectorToggled, this, &ContentView::setShowInspector);
    connect(toolbar_, &MainToolbar::sidebarToggled, this, &ContentView::setShowSidebar);
    connect(model_.get(), &AppModel::changed, this, &ContentView::modelChanged);
    // Picks the first pages before the model is bootstrapped, from whatever phase a new model
    // starts in.
    showPhase();
}

// Without these deletes the children would be deleted in the QWidget destructor, which runs after
// model_ has already been destroyed.
ContentView::~ContentView()
{
    // The views go before the model they call into.
    delete splitter_;
    delete toolbar_;
}

QWidget* ContentView::makeSidebarColumn()
{
    // Holds the placeholder and, once built, the sidebar of the ready page.
    sidebar_ = new QStackedWidget(this);
    makeSideColumn(*sidebar_, sidebarWidths);
    sidebarPlaceholder_ = makeSidebarPlaceholder(noDatasetText_, sidebar_);
    sidebar_->addWidget(sidebarPlaceholder_);
    return sidebar_;
}

QWidget* ContentView::makeDetailColumn()
{
    detail_ = new QStackedWidget(this);
    loadingPage_ = makeLoadingPage(detail_);
    detail_->addWidget(loadingPage_);
    return detail_;
}

QWidget* ContentView::makeInspectorColumn()
{
    inspector_ = new QWidget(this);
    makeSideColumn(*inspector_, inspectorWidths);
    auto* layout = new QVBoxLayout(inspector_);
    layout->setContentsMargins(0, 0, 0, 0);
    // The inspector is built once and is not rebuilt with the renderer, unlike the ready page.
    layout->addWidget(new InspectorView(*model_, inspector_));
    return inspector_;
}

QString ContentView::title() const
{
    return WindowTitle::title(*model_);
}

QString ContentView::subtitle() const
{
    return WindowTitle::subtitle(*model_);
}

QString ContentView::windowTitle() const
{
    return WindowTitle::windowTitle(*model_);
}

void ContentView::setShowInspector(bool shown)
{
    // Applies even when the value is unchanged, and emits no signal.
    showInspector_ = shown;
    inspector_->setVisible(shown);
    toolbar_->setInspectorShown(shown);
}

void ContentView::setShowSidebar(bool shown)
{
    // This early return ends the echo: setSidebarShown() below makes the action emit toggled,
    // which comes back here with the same value.
    if (shown == showSidebar_)
        return;
    showSidebar_ = shown;
    sidebar_->setVisible(shown);
    toolbar_->setSidebarShown(shown);
    // Lets other switches for the sidebar, such as a menu item, follow this state.
    emit sidebarShownChanged(shown);
}

QWidget* ContentView::detailPage() const
{
    return detail_->currentWidget();
}

void ContentView::modelChanged(AppModel::Field field)
{
    using Field = AppModel::Field;
    switch (field) {
    case Field::phase:
    case Field::datasetSetupShown:
        showPhase();
        break;
    case Field::renderer:
        // Outside the Ready phase nothing is built; showPhase() builds the page once the phase
        // turns Ready.
        if (std::holds_alternative<AppModel::Ready>(model_->phase()))
            rebuildReadyPage();
        break;
    case Field::selection:
    case Field::manifest:
        updateTitle();
        toolbar_->refresh();
        break;
    case Field::isolationActive:
    case Field::ghostOthers:
        toolbar_->refresh();
        break;
    default:
        break;
    }
}

void ContentView::showPhase()
{
    const auto& phase = model_->phase();
    // Builds the ready page on first reaching Ready, and again whenever the model's renderer is no
    // longer the one the page was built around.
    if (std::holds_alternative<AppModel::Ready>(phase) && model_->renderer().get() != readyRenderer_)
        rebuildReadyPage();
    // The ready page stays built behind the setup screen, so the way back needs no new view.
    const bool datasetShown = model_->showsLoadedDataset();
    QWidget* page = nullptr;
    // Order of choice: the ready page when a loaded dataset is shown and the page exists;
    // otherwise the loading page while loading; otherwise the setup page, made if needed.
    if (datasetShown && readyPage_)
        page = readyPage_;
    else if (std::holds_alternative<AppModel::Loading>(phase))
        page = loadingPage_;
    else
        page = setupPage();
    detail_->setCurrentWidget(page);
    // Showing any other page retires the setup page, so the next setup screen starts fresh.
    if (page != setupPage_)
        retireSetupPage();
    // The ready sidebar shows only under the same condition as the ready page; otherwise the
    // placeholder shows.
    sidebar_->setCurrentWidget(datasetShown && sidebarReady_ ? sidebarReady_ : sidebarPlaceholder_);
    // Behind the setup screen a dataset may still be loaded.
    noDatasetText_->setVisible(!model_->renderer());
    toolbar_->refresh();
    updateTitle();
}

QWidget* ContentView::setupPage()
{
    if (!setupPage_) {
        setupPage_ = new DatasetSetupView(*model_, DatasetSetupView::defaultHeaderText, {}, detail_);
        detail_->addWidget(setupPage_);
    }
    return setupPage_;
}

void ContentView::retireSetupPage()
{
    // The typed import form and the open group belong to the screen that showed them:
    // once the column shows another view, the next setup screen starts over.
    if (!setupPage_)
        return;
    // Hidden now so it disappears at once; it is deleted once control returns to the event loop.
    setupPage_->hide();
    setupPage_->deleteLater(); // its own "Apri" may be what got here
    setupPage_ = nullptr;
}

void ContentView::updateTitle()
{
    auto title = windowTitle();
    // Equal titles emit nothing, so repeated refreshes do not re-announce the same title.
    if (title == shownTitle_)
        return;
    shownTitle_ = title;
    emit windowTitleChanged(title);
}

void ContentView::rebuildReadyPage()
{
    // Both old views are hidden at once and queued for deletion, and their pointers are replaced
    // below.
    for (QWidget* old : {readyPage_, sidebarReady_}) {
        if (old) {
            old->hide();
            old->deleteLater(); // it may be inside one of its own events
        }
    }
    // The dataset shown before went in many blocks (its frames, its GL objects, its
    // scene), whose pages glibc keeps in its heaps until told: the next dataset would
    // seem to hold them all. Its page and the view's context go last.
    if (readyPage_)
        connect(readyPage_, &QObject::destroyed, [] { QTimer::singleShot(0, [] { malloc_trim(0); }); });
    // Recorded so that showPhase() can tell when the model's renderer has changed.
    readyRenderer_ = model_->renderer().get();
    readyPage_ = new QWidget(detail_);
    auto* layout = new QVBoxLayout(readyPage_);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* container = new ViewportContainer(*model_, readyPage_);
    // viewport_ now points at the new page's view; the old one goes with its page.
    viewport_ = container->viewport();
    layout->addWidget(container);
    detail_->addWidget(readyPage_);
    sidebarReady_ = new SidebarView(*model_, sidebar_);
    sidebar_->addWidget(sidebarReady_);
    // Behind the setup screen the new pages stay in their stacks until showPhase() selects them.
    if (model_->showsLoadedDataset()) {
        detail_->setCurrentWidget(readyPage_);
        sidebar_->setCurrentWidget(sidebarReady_);
    }
}

void ContentView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Qt shows the window again on each restore from minimised: only the first
    // showing starts the model.
    if (event->spontaneous() || appeared_)
        return;
    appeared_ = true;
    runAppearHook();
}

void ContentView::runAppearHook()
{
    // A non-empty ANATOMY_SELECT environment variable is stored in AppModel::selectOnLaunch before
    // the bootstrap runs.
    if (const char* select = std::getenv("ANATOMY_SELECT"); select && *select)
        AppModel::selectOnLaunch = std::string(select);
    model_->bootstrap();
    // Runs after the bootstrap, with the model already started.
    Diagnostics::startIfRequested(model_.get());
}

} // namespace morvena
