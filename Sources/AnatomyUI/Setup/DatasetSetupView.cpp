/*
 * Builds the dataset setup page: a scroll area whose single column holds a way back to the loaded
 * dataset, a header, the import and download progress blocks, the normal block (catalog, installed
 * datasets and a collapsible manual import) and an error box. The model's change notifications for
 * phase, download stage, renderer and manifest drive refreshBlocks and refreshWayBack, which
 * choose what is visible and enabled. Pickers left empty at construction fall back to the standard
 * dialogs before the import cards receive them. Showing the page asks the model for the catalog
 * while it has none.
 */
#include "AnatomyUI/Setup/DatasetSetupView.h"

#include "AnatomyUI/Internal/RowButton.h"
#include "AnatomyUI/Internal/ViewText.h"
#include "AnatomyUI/Look/Brand.h"
#include "AnatomyUI/Look/DisplayText.h"
#include "AnatomyUI/Look/ElidedLabel.h"
#include "AnatomyUI/Look/GlassButtonStyle.h"
#include "AnatomyUI/Look/IconRegistry.h"
#include "AnatomyUI/Look/Theme.h"
#include "AnatomyUI/Look/WrappingLabel.h"
#include "AnatomyUI/Model/ShownText.h"
#include "AnatomyUI/Setup/BodyParts3DCard.h"
#include "AnatomyUI/Setup/BodyParts3DFolderDialog.h"
#include "AnatomyUI/Setup/CatalogCard.h"
#include "AnatomyUI/Setup/FileOrFolderDialog.h"
#include "AnatomyUI/Setup/GenericImportCard.h"
#include "AnatomyUI/Setup/InstalledList.h"
#include "AnatomyUI/Setup/Internal/DownloadProgressBlock.h"
#include "AnatomyUI/Setup/Internal/ImportProgressBlock.h"
#include "AnatomyUI/Setup/SetupLook.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace morvena {

using Theme::Foreground;
using Theme::TextStyle;
using ViewText::column;
using ViewText::styled;

const QString DatasetSetupView::defaultHeaderText
    = QStringLiteral("Atlante anatomico tridimensionale. Scarica l'atlante una volta sola: da quel momento "
                     "l'app funziona completamente offline.");

namespace {

constexpr int contentMaxWidth = 760;
// Characters of the loaded dataset's name on the way back; the tooltip holds it whole.
constexpr std::size_t wayBackNameLength = 60;
const QString manualImportTitle = QStringLiteral("Importa un dataset da file");

} // namespace

DatasetSetupView::DatasetSetupView(AppModel& model, QString headerText, Pickers pickers, QWidget* parent)
    : QScrollArea(parent)
    , model_(model)
    , pickers_(std::move(pickers))
{
    // Filled before makeManualImport passes them on, so the import cards always get a picker.
    if (!pickers_.folder)
        pickers_.folder = BodyParts3DFolderDialog::choose;
    if (!pickers_.fileOrFolder)
        pickers_.fileOrFolder = FileOrFolderDialog::choose;

    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    auto* page = new QWidget(this); // owned by the scroll area
    auto* centring = new QHBoxLayout(page);
    centring->setContentsMargins(0, 0, 0, 0);
    auto* content = new QWidget(page);
    content->setMaximumWidth(contentMaxWidth);
    // The content column is capped at contentMaxWidth and kept at the top of the page however tall
    // the window is.
    centring->addWidget(content, 1, Qt::AlignTop);
    auto* stack = column(content, 22, {34, 34, 34, 34});

    stack->addWidget(makeWayBack(), 0, Qt::AlignLeft);
    stack->addWidget(makeHeader(headerText));
    // The block members are set here, before the first refreshBlocks call below reads them.
    stack->addWidget(importBlock_ = new ImportProgressBlock(model_, this));
    stack->addWidget(downloadBlock_ = new DownloadProgressBlock(model_, this));
    normalBlock_ = new QWidget(content);
    auto* normal = column(normalBlock_, 22);
    normal->addWidget(new CatalogCard(model_, this));
    normal->addWidget(new InstalledList(model_, this));
    normal->addWidget(makeManualImport());
    stack->addWidget(normalBlock_);
    // refreshBlocks shows this box and sets the full text of errorMessage_ from the failed phase.
    stack->addWidget(errorBox_ = SetupLook::errorBox(errorMessage_, this));
    stack->addStretch(1);
    setWidget(page);

    // Each subscription is followed by a direct call, so the page matches the model's current
    // state without waiting for a first change.
    model_.whenChanged(
        {AppModel::Field::phase, AppModel::Field::downloadStage}, this, [this] { refreshBlocks(); });
    refreshBlocks();
    // The way back also follows the renderer, which decides its visibility, and the manifest,
    // which gives its label.
    model_.whenChanged({AppModel::Field::phase, AppModel::Field::downloadStage, AppModel::Field::renderer,
                           AppModel::Field::manifest},
        this, [this] { refreshWayBack(); });
    refreshWayBack();
}

void DatasetSetupView::showEvent(QShowEvent* event)
{
    QScrollArea::showEvent(event);
    // Only a non-spontaneous show, one made by the application rather than by the window system,
    // fetches the catalog, and only while the model holds none, so restoring a minimised window
    // fetches nothing.
    if (!event->spontaneous() && !model_.catalog())
        model_.refreshCatalog();
}

QWidget* DatasetSetupView::makeWayBack()
{
    wayBack_ = new QPushButton(IconRegistry::shared().icon("chevron.left"), {}, this);
    wayBack_->setObjectName(QStringLiteral("wayBack"));
    applyGlassButtonStyle(*wayBack_, false);
    // The model itself refuses to go back without a renderer or during a write, so a stale enabled
    // state does no harm.
    connect(wayBack_, &QPushButton::clicked, this, [this] { model_.returnToLoadedDataset(); });
    return wayBack_;
}

void DatasetSetupView::refreshWayBack()
{
    using DisplayText::fromUtf8;
    if (const auto& manifest = model_.manifest()) {
        const auto name = ShownText::cut(manifest->displayName, wayBackNameLength);
        wayBack_->setText(
            DisplayText::buttonLabel(QStringLiteral("Torna a «") + fromUtf8(name) + QStringLiteral("»")));
        wayBack_->setToolTip(DisplayText::toolTip(fromUtf8(manifest->displayName)));
    } else {
        wayBack_->setText(QStringLiteral("Torna al dataset aperto"));
        wayBack_->setToolTip({});
    }
    // An import or a download running now loads what it writes when it ends.
    wayBack_->setEnabled(!model_.isWritingDataset());
    // Without a renderer no dataset is loaded and there is nothing to go back to, the same test
    // returnToLoadedDataset makes.
    wayBack_->setVisible(model_.renderer() != nullptr);
}

QWidget* DatasetSetupView::makeHeader(const QString& headerText)
{
    auto* header = new QWidget(this);
    auto* layout = new QHBoxLayout(header);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(20);
    auto* mark = new QLabel(header);
    // Drawn at the device pixel ratio so the 96-point mark stays sharp; the fixed size matches its
    // logical size.
    mark->setPixmap(Brand::mark(96, true, devicePixelRatioF()));
    mark->setFixedSize(96, 96);
    layout->addWidget(mark, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(8);
    texts->addWidget(ViewText::wrapped(
        QStringLiteral("Morvena"), ViewText::fixed(30, QFont::DemiBold), Foreground::primary, header));
    auto* explanation = ViewText::wrapped(headerText, TextStyle::title3, Foreground::secondary, header);
    explanation->setObjectName(QStringLiteral("headerText"));
    texts->addWidget(explanation);
    layout->addLayout(texts, 1);
    return header;
}

QWidget* DatasetSetupView::makeManualImport()
{
    auto* group = new QWidget(this);
    group->setObjectName(QStringLiteral("manualImport"));
    auto* layout = column(group, 0);
    // A disclosure control: the triangle leads, before the symbol and the title.
    manualImportToggle_ = new RowButton(6, group);
    manualImportToggle_->setObjectName(QStringLiteral("manualImportToggle"));
    manualImportToggle_->setText(manualImportTitle); // read by assistive tools; the row draws it
    manualImportToggle_->setCheckable(true);
    manualImportToggle_->setFocusPolicy(Qt::TabFocus);
    manualImportToggle_->row().setContentsMargins(2, 3, 6, 3);
    manualImportTriangle_ = new QLabel(group);
    manualImportTriangle_->setFont(styled(TextStyle::callout));
    Theme::setForeground(*manualImportTriangle_, Foreground::primary);
    // Open or closed, the symbol and the title stay where they are.
    const QFontMetrics metrics(manualImportTriangle_->font());
    manualImportTriangle_->setFixedWidth(std::max(
        metrics.horizontalAdvance(QStringLiteral("▸")), metrics.horizontalAdvance(QStringLiteral("▾"))));
    manualImportToggle_->addToRow(manualImportTriangle_);
    manualImportToggle_->addToRow(SetupLook::symbol(
        "folder", TextStyle::callout, Theme::foreground(palette(), Foreground::primary), group));
    manualImportToggle_->addToRow(
        ViewText::line(manualImportTitle, styled(TextStyle::callout), Foreground::primary, group));
    layout->addWidget(manualImportToggle_, 0, Qt::AlignLeft);
    manualImportContent_ = new QWidget(group);
    auto* cards = column(manualImportContent_, 18);
    cards->setContentsMargins(0, 12, 0, 0);
    cards->addWidget(new BodyParts3DCard(model_, pickers_.folder, this));
    cards->addWidget(new GenericImportCard(model_, pickers_.fileOrFolder, this));
    layout->addWidget(manualImportContent_);
    // setChecked inside setManualImportShown emits toggled only when the state changes, so this
    // connection does not loop.
    connect(manualImportToggle_, &RowButton::toggled, this, &DatasetSetupView::setManualImportShown);
    // The manual import starts closed, with the right-pointing triangle.
    setManualImportShown(false);
    return group;
}

void DatasetSetupView::setManualImportShown(bool shown)
{
    // Needed when called directly; when reached from toggled the state is already the same and
    // nothing is emitted again.
    manualImportToggle_->setChecked(shown);
    manualImportTriangle_->setText(shown ? QStringLiteral("▾") : QStringLiteral("▸"));
    manualImportContent_->setVisible(shown);
}

void DatasetSetupView::refreshBlocks()
{
    // An import wins over a download: with phase Importing the download block stays hidden even if
    // a download stage is set, so exactly one of the three blocks shows.
    const bool importing = std::holds_alternative<AppModel::Importing>(model_.phase());
    const bool downloading = !importing && model_.downloadStage().has_value();
    importBlock_->setVisible(importing);
    downloadBlock_->setVisible(downloading);
    normalBlock_->setVisible(!importing && !downloading);
    const auto* failed = std::get_if<AppModel::Failed>(&model_.phase());
    // Read before setVisible changes it, so this is true only on the step from hidden to shown,
    // and the page scrolls once per appearance, not on every refresh while the phase stays failed.
    const bool appearing = failed && errorBox_->isHidden();
    errorBox_->setVisible(failed != nullptr);
    // An empty text when not failed, so a later failure never briefly shows an old message.
    errorMessage_->setFullText(failed ? DisplayText::fromUtf8(failed->message) : QString());
    // The notice comes below the imports' form, out of sight in a window of common
    // height: it is brought into view once the page has been laid out with it.
    if (appearing)
        QTimer::singleShot(0, this, [this] { ensureWidgetVisible(errorBox_); });
}

} // namespace morvena
