/*
 * Puts the inspector column in a scroll area: an empty state above a card of sections, each
 * section built on the same model. refresh shows exactly one of the two. The card shows when there
 * is a primary selected structure and the model shows its loaded dataset, and the empty state
 * shows otherwise. Horizontal scrolling is off and the content widget resizes with the area, so
 * the column always fits the area's width.
 */
#include "AnatomyUI/Inspector/InspectorView.h"

#include "AnatomyUI/Inspector/AnatomySection.h"
#include "AnatomyUI/Inspector/ClinicalNotesSection.h"
#include "AnatomyUI/Inspector/CoverageSection.h"
#include "AnatomyUI/Inspector/InspectorEmptyState.h"
#include "AnatomyUI/Inspector/InspectorHeader.h"
#include "AnatomyUI/Inspector/MultipleSelectionSection.h"
#include "AnatomyUI/Inspector/NomenclatureSection.h"
#include "AnatomyUI/Inspector/NoteSection.h"
#include "AnatomyUI/Inspector/RelationsSection.h"
#include "AnatomyUI/Internal/ViewText.h"

#include <QVBoxLayout>

namespace morvena {

InspectorView::InspectorView(AppModel& model, QWidget* parent)
    : QScrollArea(parent)
    , model_(model)
{
    setMinimumWidth(minimumColumnWidth);
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setBackgroundRole(QPalette::Base);
    // Before the sections: the card is shown or hidden before its sections are drawn.
    model_.whenChanged({AppModel::Field::selection, AppModel::Field::manifest, AppModel::Field::phase,
                           AppModel::Field::datasetSetupShown},
        this, [this] { refresh(); });
    auto* content = new QWidget(this); // owned by the scroll area
    content->setAutoFillBackground(false);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(16);
    // The empty state is created with the view as parent, but adding it to the layout reparents it
    // to content.
    layout->addWidget(emptyState_ = new InspectorEmptyState(model_, this));
    // Both emptyState_ and card_ must exist before refresh, which the constructor calls last.
    layout->addWidget(card_ = makeCard(content));
    // The stretch takes the leftover height, so whichever block is shown stays at the top.
    layout->addStretch(1);
    setWidget(content);
    refresh();
}

QWidget* InspectorView::makeCard(QWidget* parent)
{
    auto* card = new QWidget(parent);
    auto* sections = ViewText::column(card, 16);
    // The order of these calls is the top-to-bottom order on screen; the layout reparents each
    // section to the card.
    sections->addWidget(new InspectorHeader(model_, this));
    sections->addWidget(new NomenclatureSection(model_, this));
    sections->addWidget(new MultipleSelectionSection(model_, this));
    sections->addWidget(new AnatomySection(model_, this));
    sections->addWidget(new ClinicalNotesSection(model_, this));
    sections->addWidget(new RelationsSection(model_, this));
    sections->addWidget(new NoteSection(model_, this));
    sections->addWidget(new CoverageSection(model_, this));
    return card;
}

void InspectorView::refresh()
{
    // Behind the setup screen no card is open: an import from it may replace the
    // dataset whose note the card would edit.
    const bool selected = model_.primary() != nullptr && model_.showsLoadedDataset();
    // The two are set as opposites. Example: a selection while the setup screen is shown still
    // gives the empty state.
    emptyState_->setVisible(!selected);
    card_->setVisible(selected);
}

} // namespace morvena
