/*
 * Builds the rail once and swaps a single content widget in the column beside it. Rail clicks
 * write to the shared PanelSelection, whose changed() signal leads back to selectionChanged();
 * that updates the buttons and rebuilds the column when another editor or group is due.
 * rebuildColumn() deletes the old content and asks buildColumn() for an item editor or, through
 * buildGroup(), a group page in a scroll area. shownColumn_ and shownGroup_ record what is on
 * screen and must be set before rebuildColumn(), which builds from them.
 */
#include "settingspanel/SettingsPanel.h"

#include "settingspanel/AnimationGroup.h"
#include "settingspanel/AnnotationEditor.h"
#include "settingspanel/AudioGroup.h"
#include "settingspanel/ClipEditor.h"
#include "settingspanel/InteractionGroup.h"
#include "settingspanel/LayoutGroup.h"
#include "settingspanel/MaskEditor.h"
#include "settingspanel/PanelLook.h"
#include "settingspanel/PauseEditor.h"
#include "settingspanel/RailIconButton.h"
#include "settingspanel/WebcamGroup.h"
#include "settingspanel/ZoomSegmentEditor.h"
#include "uikit/FieldFocusOrder.h"
#include "uikit/FieldTabPanel.h"
#include "uikit/Theme.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace ostrel {

SettingsPanel::SettingsPanel(EditorModel* editor, QSizeF videoSize, PanelSelection* selection, QWidget* parent)
    : QWidget(parent)
    , editor_(editor)
    , videoSize_(videoSize)
    , selection_(selection)
    , tabOrder_(new FieldFocusOrder(this))
    , rail_(new QWidget(this))
    , columnHolder_(new QWidget(this))
{
    setFixedWidth(panelWidth);
    FieldTabPanel::install(this, tabOrder_);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    rail_->setFixedWidth(railWidth);
    auto* buttons = new QVBoxLayout(rail_);
    // The side margins leave 44 - 7 - 7 = 30 points, exactly a button's width.
    buttons->setContentsMargins(7, 12, 7, 12);
    buttons->setSpacing(6);
    for (PanelGroup group : allPanelGroups) {
        auto* button = new RailIconButton(panelGroupRailSymbol(group), panelGroupRailLabel(group), rail_);
        // Indexed by enum value, so the array needs as many places as there are groups.
        railButtons_[std::size_t(group)] = button;
        buttons->addWidget(button, 0, Qt::AlignHCenter);
        connect(button, &QAbstractButton::clicked, this, [this, group] {
            // Cleared even when the group stays the same, so a click on the current group's button
            // closes an open item editor.
            selection_->clearItems();
            selection_->setGroup(group);
        });
    }
    buttons->addStretch(1);
    // A click on the rail outside its buttons clears the selections.
    rail_->installEventFilter(this);
    row->addWidget(rail_);
    // The divider takes 1 point, which leaves 365 - 44 - 1 = 320 for the column.
    row->addWidget(new PanelDivider(Qt::Vertical, this));

    auto* column = new QVBoxLayout(columnHolder_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    row->addWidget(columnHolder_, 1);

    connect(selection_, &PanelSelection::changed, this, &SettingsPanel::selectionChanged);
    // A new group starts a new Tab order; switching between a group and an
    // item editor keeps it (fields that leave forget themselves).
    connect(selection_, &PanelSelection::groupChanged, tabOrder_, &FieldFocusOrder::clear);
    // changed() reports only later changes, so the state the selection already has is taken over
    // here before the first build.
    shownColumn_ = selection_->column();
    shownGroup_ = selection_->group();
    rebuildColumn();
}

void SettingsPanel::setVideoSize(QSizeF size)
{
    if (size == videoSize_)
        return;
    // The layout group and the mask editor receive the size when they are built, so a new size
    // means building the column again.
    videoSize_ = size;
    rebuildColumn();
}

void SettingsPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Theme::panelSurface());
}

bool SettingsPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == rail_ && event->type() == QEvent::MouseButtonPress) {
        selection_->clearItems();
        // Consumes the press, so the rail does not handle it further. Any mouse button counts, as
        // only the event type is tested.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void SettingsPanel::selectionChanged()
{
    const bool item = selection_->hasItem();
    // Runs before the early return below, because the highlight can change while the column stays.
    // No button is active while an item is selected.
    for (PanelGroup group : allPanelGroups)
        railButtons_[std::size_t(group)]->setActive(!item && group == selection_->group());
    const PanelColumn column = selection_->column();
    // Going from one clip to another keeps the same editor. A group change behind an item editor
    // also returns here and leaves shownGroup_ old; once the item is cleared the column differs,
    // and the current group is picked up then.
    if (column == shownColumn_ && (column != PanelColumn::Group || selection_->group() == shownGroup_))
        return;
    shownColumn_ = column;
    shownGroup_ = selection_->group();
    rebuildColumn();
}

void SettingsPanel::rebuildColumn()
{
    // Repeated here because the constructor and setVideoSize() arrive without passing through
    // selectionChanged().
    for (PanelGroup group : allPanelGroups)
        railButtons_[std::size_t(group)]->setActive(!selection_->hasItem() && group == selection_->group());
    // Deleted at once rather than later, so the old content has left the layout and its signal
    // connections have ended before the new content is built.
    if (content_)
        delete content_.data();
    content_ = buildColumn(shownColumn_);
    columnHolder_->layout()->addWidget(content_);
}

QWidget* SettingsPanel::buildColumn(PanelColumn column)
{
    // Item editors go straight into the column; only group pages get the scroll area made below.
    switch (column) {
    case PanelColumn::ClipEditor:
        return new ClipEditor(editor_, selection_, columnHolder_);
    case PanelColumn::ZoomSegmentEditor:
        return new ZoomSegmentEditor(editor_, selection_, columnHolder_);
    case PanelColumn::PauseEditor:
        return new PauseEditor(editor_, selection_, columnHolder_);
    case PanelColumn::AnnotationEditor:
        return new AnnotationEditor(editor_, selection_, columnHolder_);
    case PanelColumn::MaskEditor:
        return new MaskEditor(editor_, selection_, videoSize_, columnHolder_);
    case PanelColumn::Group:
        break;
    }
    auto* scroll = new QScrollArea(columnHolder_);
    scroll->setFrameShape(QFrame::NoFrame);
    // The page follows the viewport's width, and with the horizontal bar off it scrolls only
    // vertically.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    // setWidget turns the page's own fill on, which would paint the window's
    // colour over the panel's: it is turned off after.
    auto* page = buildGroup(shownGroup_);
    // The page is built without a parent; the scroll area takes ownership of it here.
    scroll->setWidget(page);
    page->setAutoFillBackground(false);
    return scroll;
}

QWidget* SettingsPanel::buildGroup(PanelGroup group)
{
    switch (group) {
    case PanelGroup::Frame:
        return new LayoutGroup(editor_, videoSize_);
    case PanelGroup::Cursor:
        return new InteractionGroup(editor_);
    case PanelGroup::Camera:
        return new AnimationGroup(editor_);
    case PanelGroup::Webcam:
        return new WebcamGroup(editor_);
    case PanelGroup::Audio:
        return new AudioGroup(editor_);
    }
    // Reached only for a value outside the enum; the empty page still gives the scroll area
    // something to hold.
    return new QWidget;
}

} // namespace ostrel

#include "moc_SettingsPanel.cpp"
