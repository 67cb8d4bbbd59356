// The tab's app-wide keys and clicks: the application's event filter sees
// every key and every left press before the widget they go to. The keys of
// the active tab act wherever the focus is in its window, except in a text
// field; a left press ends an in-place edit outside text fields and clears
// the selection outside the editing tools.

#include "canvas/EditorView.h"

#include "canvas/CanvasEditing.h"
#include "canvas/CanvasOverlay.h"
#include "canvas/CanvasState.h"
#include "canvas/EditorKeyCommands.h"
#include "canvas/EditorSelfTests.h"
#include "settingspanel/SettingsPanel.h"
#include "timeline/TimelineView.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>
#include <QWindow>

namespace ostrel {
namespace {

bool isTextInput(const QWidget* widget)
{
    return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QTextEdit*>(widget) ||
           qobject_cast<const QPlainTextEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget);
}

} // namespace

// The self-test scripts count their seconds from the tab's first frame on
// screen with its recording loaded (metadata, stored state and the movie's
// length): showing and painting it the first time can take the main thread
// for seconds on a slow machine, which would run scripts meant to be apart
// all at once, and a script run before the load settles would edit a
// recording whose length is not known yet.
void EditorView::scheduleSelfTestsWhenReady()
{
    if (selfTestsScheduled_ || !firstPainted_ || !loaded_)
        return;
    selfTestsScheduled_ = true;
    QTimer::singleShot(0, this, [this] { EditorSelfTests::schedule(*this); });
}

bool EditorView::eventFilter(QObject* watched, QEvent* event)
{
    if (!firstPainted_ && watched == this && event->type() == QEvent::Paint) {
        firstPainted_ = true;
        scheduleSelfTestsWhenReady();
    }
    if (watched == viewer_ && event->type() == QEvent::Resize)
        layoutViewer();
    if (!active_)
        return QWidget::eventFilter(watched, event);
    // Escape belongs to the tab's keys before any shortcut: the timeline's
    // own Escape (its pause tool) is one of the modes the keys leave.
    if (event->type() == QEvent::ShortcutOverride && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
        (watched == window()->windowHandle() ||
         (watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == window())) &&
        !isTextInput(QApplication::focusWidget())) {
        event->accept();
        return true;
    }
    if (event->type() == QEvent::KeyPress && watched == window()->windowHandle() && loaded_) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (!isTextInput(QApplication::focusWidget()) && keys_->handle(key->key(), key->modifiers()))
            return true;
    }
    if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
        watched->isWidgetType())
        clickedAnywhere(static_cast<QMouseEvent*>(event), watched);
    return QWidget::eventFilter(watched, event);
}

void EditorView::clickedAnywhere(QMouseEvent* event, QObject* target)
{
    auto* widget = static_cast<QWidget*>(target);
    // Clicks reach the filter once per widget on their way up; only the
    // widget under the pointer counts.
    if (widget->childAt(event->position().toPoint()))
        return;
    if (state_->editingAnnotationID && !isTextInput(widget))
        editing_->commitAnnotationEdit();
    if (!state_->hasSelection() || event->modifiers().testFlag(Qt::ShiftModifier))
        return;
    // A press on the selected mask's handles or move area is the start of
    // its resize or move.
    if (widget == overlay_ && overlay_->grabsSelectedMask(event->position()))
        return;
    // Only presses on the tab itself: the window around it (its tab strip
    // among the rest) is no part of the editing.
    if (widget != this && !isAncestorOf(widget))
        return;
    const QPoint p = mapFromGlobal(event->globalPosition().toPoint());
    if (p.x() >= width() - SettingsPanel::panelWidth)
        return;
    const QRect timelineRect(timeline_->mapTo(this, QPoint(0, 0)), timeline_->size());
    if (timelineRect.adjusted(-4, -4, 4, 4).contains(p))
        return;
    state_->clearSelection();
    state_->touch();
}

} // namespace ostrel
