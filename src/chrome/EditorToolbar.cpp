/*
 * Lays out the toolbar, sends clicks to the caller's callbacks or the model's undo stack, and
 * keeps the undo and redo halves in step with that stack. The model's signal, the stack's signals
 * and the clicks on either half meet in refreshUndo, which first moves its subscriptions if the
 * model now holds another stack. A frame copy leaves through a callback and comes back to
 * frameCopied, which starts a timed return to the normal icon. The Presets popover is built anew
 * on each opening and deleted after it hides, so the pointers to it can turn null.
 */
#include "chrome/EditorToolbar.h"

#include "chrome/PresetsDropdown.h"
#include "chrome/ToolbarButton.h"
#include "editor/EditorModel.h"
#include "uikit/KitClock.h"
#include "uikit/Theme.h"
#include "uikit/Toast.h"
#include "uikit/Tooltip.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace ostrel {
namespace {

constexpr double tooltipDelay = 0.5;

} // namespace

// The editor, preset store and applied preset are held by reference and must outlive the toolbar.
// The callbacks for crop, annotate, mask, copyFrame and exportVideo are called unchecked, and an
// empty std::function throws, so they have to be set; only createPreset may be left empty.
EditorToolbar::EditorToolbar(EditorModel& editor, PresetStore& presets, AppliedPreset& applied,
                             EditorToolbarActions actions, QWidget* parent, KitClock* clock)
    : QWidget(parent)
    , editor_(editor)
    , store_(presets)
    , applied_(applied)
    , actions_(std::move(actions))
    , clock_(clock ? clock : &KitClock::system())
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 8, 16, 9); // the hairline takes the last point
    row->setSpacing(8);

    const auto tool = [this, row](const QString& symbol, const QString& help, std::optional<QString> shortcut = {}) {
        auto* button = new ToolbarButton(ToolbarButton::Kind::Tool, symbol, this);
        tooltip(button, help, shortcut, 0, tooltipDelay);
        row->addWidget(button);
        return button;
    };
    crop_ = tool(QStringLiteral("crop"), QStringLiteral("Crop video"));
    annotate_ = tool(QStringLiteral("bubble.middle.bottom"), QStringLiteral("Annotation"));
    mask_ = tool(QStringLiteral("square.dashed"), QStringLiteral("Mask"));
    connect(crop_, &QAbstractButton::clicked, this, [this] { actions_.crop(); });
    connect(annotate_, &QAbstractButton::clicked, this, [this] { actions_.annotate(); });
    connect(mask_, &QAbstractButton::clicked, this, [this] { actions_.mask(); });
    // The stretch takes up the spare width, which pushes everything added after it to the right
    // edge.
    row->addStretch(1);

    // A nested layout lets the two halves sit 1 apart while the row keeps its spacing of 8.
    auto* pair = new QHBoxLayout;
    pair->setSpacing(1);
    undo_ = new ToolbarButton(ToolbarButton::Kind::UndoHalf, QStringLiteral("arrow.uturn.backward"), this);
    redo_ = new ToolbarButton(ToolbarButton::Kind::RedoHalf, QStringLiteral("arrow.uturn.forward"), this);
    // Hints only: the window's Edit menu owns the keys.
    tooltip(undo_, QStringLiteral("Undo"), QStringLiteral("Ctrl+Z"), 0, tooltipDelay);
    tooltip(redo_, QStringLiteral("Redo"), QStringLiteral("Ctrl+Shift+Z"), 0, tooltipDelay);
    // Refreshing first makes the check below apply to the stack the model holds now, not the one
    // last painted. The null test stays because the stack is optional.
    connect(undo_, &QAbstractButton::clicked, this, [this] {
        refreshUndo();
        if (undo_->available() && editor_.externalUndoStack)
            editor_.externalUndoStack->undo();
        refreshUndo();
    });
    connect(redo_, &QAbstractButton::clicked, this, [this] {
        refreshUndo();
        if (redo_->available() && editor_.externalUndoStack)
            editor_.externalUndoStack->redo();
        refreshUndo();
    });
    pair->addWidget(undo_);
    pair->addWidget(redo_);
    row->addLayout(pair);

    copyFrame_ = tool(QStringLiteral("square.on.square"), QStringLiteral("Copy frame"));
    connect(copyFrame_, &QAbstractButton::clicked, this, &EditorToolbar::copyFrame);

    presets_ = new ToolbarButton(ToolbarButton::Kind::Presets, QStringLiteral("square.stack"), this);
    connect(presets_, &QAbstractButton::clicked, this, &EditorToolbar::togglePresets);
    row->addWidget(presets_);

    export_ = new ToolbarButton(ToolbarButton::Kind::Export, QString(), this);
    connect(export_, &QAbstractButton::clicked, this, [this] { actions_.exportVideo(); });
    row->addWidget(export_);

    // The model's signal is what reveals a replaced stack; the old stack's own signals cannot. The
    // direct call sets the first state.
    connect(&editor_, &EditorModel::changed, this, &EditorToolbar::refreshUndo);
    refreshUndo();
}

EditorToolbar::~EditorToolbar()
{
    // The popover is a child widget, so QWidget's destructor would delete it anyway, but only
    // after this class's members are gone. Deleting it here keeps them alive meanwhile.
    delete popover_;
}

void EditorToolbar::setCropActive(bool active)
{
    crop_->setActive(active);
}

void EditorToolbar::setAnnotateActive(bool active)
{
    annotate_->setActive(active);
}

void EditorToolbar::setMaskActive(bool active)
{
    mask_->setActive(active);
}

void EditorToolbar::watchUndoStack()
{
    QUndoStack* stack = editor_.externalUndoStack;
    // Every refresh passes through here, so without this return each one would add another set of
    // connections. A destroyed stack turns watchedStack_ null, so a new stack at the same address
    // still counts as different.
    if (stack == watchedStack_)
        return;
    for (const QMetaObject::Connection& connection : stackConnections_)
        disconnect(connection);
    stackConnections_.clear();
    watchedStack_ = stack;
    if (!stack)
        return;
    // Each toolbar follows its own tab's stack, whoever changes it.
    stackConnections_.push_back(connect(stack, &QUndoStack::canUndoChanged, this, &EditorToolbar::refreshUndo));
    stackConnections_.push_back(connect(stack, &QUndoStack::canRedoChanged, this, &EditorToolbar::refreshUndo));
    stackConnections_.push_back(connect(stack, &QUndoStack::indexChanged, this, &EditorToolbar::refreshUndo));
}

void EditorToolbar::refreshUndo()
{
    watchUndoStack();
    QUndoStack* stack = editor_.externalUndoStack;
    // With no stack both halves become unavailable.
    undo_->setAvailable(stack && stack->canUndo());
    redo_->setAvailable(stack && stack->canRedo());
}

void EditorToolbar::copyFrame()
{
    // The callback may report after the tab has closed; the guarded pointer then reads null and
    // the result is dropped.
    QPointer<EditorToolbar> self(this);
    actions_.copyFrame([self](bool copied) {
        if (self)
            self->frameCopied(copied);
    });
}

void EditorToolbar::frameCopied(bool copied)
{
    if (!copied) {
        Toast::show(QStringLiteral("Couldn't copy the frame"), QStringLiteral("xmark.circle.fill"));
        return;
    }
    copyFrame_->setSymbol(QStringLiteral("checkmark"));
    // Every copy schedules its own reset; those that have run are let go.
    std::erase_if(resets_, [](const CopyReset& reset) { return *reset.done; });
    // The timer callback and the list entry share this flag. The callback only sets it, since
    // erasing the entry there would destroy the timer while it is running; the next successful
    // copy clears it out.
    auto done = std::make_shared<bool>(false);
    // With copiedMs at 1200, copies reported at 0 and 1000 ms restore the icon at 1200 ms; the
    // second reset at 2200 ms just sets the same icon again.
    resets_.push_back({done, clock_->after(copiedMs, [this, done] {
                           *done = true;
                           copyFrame_->setSymbol(QStringLiteral("square.on.square"));
                       })});
}

void EditorToolbar::togglePresets()
{
    if (presetsOpen()) {
        closePresets();
        return;
    }
    // A hidden popover may still be waiting for its deferred deletion. Deleting it now is fine, as
    // Qt discards the pending request, and popover_ is null if it has already gone.
    delete popover_;
    popover_ = new QWidget(this, Qt::Popup | Qt::FramelessWindowHint);
    // The press that closes the popover is not replayed on the button, so
    // a click on Presets while it is open only closes it.
    popover_->setAttribute(Qt::WA_NoMouseReplay);
    auto* layout = new QVBoxLayout(popover_);
    layout->setContentsMargins(0, 0, 0, 0);
    // The popover is closed before createPreset runs, so whatever that opens does not compete with
    // a visible popup.
    dropdown_ = new PresetsDropdown(editor_, store_, applied_, [this] {
        closePresets();
        if (actions_.createPreset)
            actions_.createPreset();
    });
    layout->addWidget(dropdown_);
    popover_->installEventFilter(this);
    // The size has to be settled before the move, which uses the width for centring. For a button
    // 100 wide and a popover 300 wide, the left edge lands 50 - 150 = -100 from the button's own.
    popover_->adjustSize();
    const QPoint below = presets_->mapToGlobal(QPoint(presets_->width() / 2, presets_->height() + 6));
    popover_->move(below.x() - popover_->width() / 2, below.y());
    popover_->show();
}

void EditorToolbar::closePresets()
{
    // Hiding is enough: eventFilter sees the Hide event and schedules the deletion.
    if (popover_)
        popover_->hide();
}

// Deletion is deferred because the popover is still handling its own Hide event, perhaps from
// inside the dropdown's callback.
bool EditorToolbar::eventFilter(QObject* watched, QEvent* event)
{
    // Closed by a click elsewhere or by the menu: nothing of it survives.
    if (watched == popover_ && event->type() == QEvent::Hide)
        popover_->deleteLater();
    return QWidget::eventFilter(watched, event);
}

void EditorToolbar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Theme::panelSurface());
    painter.fillRect(QRect(0, height() - 1, width(), 1), Theme::separator());
}

} // namespace ostrel

#include "moc_EditorToolbar.cpp"
