/*
 * Runs one pick from raised overlays to a single answer. begin() puts up a view per screen and
 * keeps the completion; confirm() works out what is chosen and passes it to finish(), which hands
 * it to that completion. The views and the region panel share model_, and activeView_ marks the
 * view that holds the area. After an area or window pick the overlays stay up, so the owner goes
 * on with enterRecordingMode() or cleanup().
 */
#include "captureflow/CaptureSelectionController.h"

#include "captureflow/RegionPanel.h"
#include "captureflow/SelectionView.h"
#include "captureflow/X11DesktopHints.h"
#include "platform/x11/WindowList.h"
#include "platform/x11/XConnection.h"
#include "uikit/WindowCompositing.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include <unistd.h>

namespace ostrel {

CaptureSelectionController::CaptureSelectionController(QObject* parent)
    : QObject(parent)
{
}

CaptureSelectionController::~CaptureSelectionController()
{
    cleanup();
}

std::vector<PickableWindow> CaptureSelectionController::listPickableWindows()
{
    std::string error;
    // Without an X connection the list is simply empty; the error text is not passed on.
    auto connection = x11::XConnection::open(&error);
    std::vector<PickableWindow> windows;
    if (!connection)
        return windows;
    const uint32_t ownPid = uint32_t(::getpid());
    std::vector<x11::WindowInfo> listed = x11::listWindows(*connection);
    // Front to back.
    for (auto it = listed.rbegin(); it != listed.rend(); ++it) {
        const x11::WindowInfo& window = *it;
        // A window that gives no pid cannot be recognised as ours, so it stays in the list.
        if (window.isDesktop || window.overrideRedirect || (window.pid && *window.pid == ownPid))
            continue;
        // Both sides must exceed 40: 300 by 40 is left out, 41 by 41 stays.
        if (window.frame.width() <= 40 || window.frame.height() <= 40)
            continue;
        PickableWindow pickable;
        pickable.windowID = window.id;
        pickable.frame = window.frame;
        pickable.title = window.title.isEmpty() ? QStringLiteral("Window") : window.title;
        pickable.pid = window.pid ? int32_t(*window.pid) : 0;
        windows.push_back(pickable);
    }
    return windows;
}

void CaptureSelectionController::fetchWindows(std::function<void(std::vector<PickableWindow>)> done)
{
    // Answered on a later turn, as the platform's asynchronous listing would.
    QPointer<CaptureSelectionController> self(this);
    QTimer::singleShot(0, this, [self, done] {
        if (self)
            done(listPickableWindows());
    });
}

void CaptureSelectionController::begin(SelectionMode mode, const std::vector<PickableWindow>& windows,
                                       std::function<void(std::optional<CaptureTarget>)> completion)
{
    // A pick still open is replaced without an answer: cleanup() leaves its completion alone and
    // the next line overwrites it.
    cleanup();
    completion_ = std::move(completion);
    model_.mode = mode;
    model_.canConfirm = false;
    model_.aspect = AspectRatio::Free;
    const bool composited = windowCompositingAvailable();
    QScreen* primary = QGuiApplication::primaryScreen();
    // Each overlay is full-screen on its own display, so that the manager
    // lets it cover the panels' edges too (xfwm4 keeps any other window
    // clear of a top panel's strip). A manager puts a full-screen window on
    // the display its requested place lies on.
    for (QScreen* screen : QGuiApplication::screens()) {
        auto* view = new SelectionView(screen, DisplayPixels::of(screen), mode, windows, model_, *this, composited);
        if (mode == SelectionMode::Region && screen == primary) {
            panel_ = new RegionPanel(model_, *this, view);
            view->setPanel(panel_);
        }
        views_.push_back(view);
        X11DesktopHints::fullScreenBeforeShow(view);
        view->show();
        view->raise();
    }
    if (!views_.empty()) {
        // Return and Escape go to the overlay: it takes the keyboard once
        // mapped (asking before the map is not honoured without a window manager).
        QPointer<SelectionView> first(views_.front());
        first->activateWindow();
        first->setFocus();
        // The guarded pointer covers a pick that ends before this turn; an overlay already in
        // recording mode must not take the keyboard back.
        QTimer::singleShot(0, first, [first] {
            if (first && first->isVisible() && !first->isRecordingMode()) {
                first->activateWindow();
                first->setFocus();
            }
        });
    }
    model_.publish();
    overlaysRaised();
    if (mode != SelectionMode::Region)
        return;
    // activeView_ is set directly, since cleanup() left no earlier area to clear. If the display
    // is gone or its view refuses the rectangle, the last loop falls back to the default area on
    // the main screen, where the panel already sits.
    if (lastRegion_) {
        for (SelectionView* view : views_) {
            if (view->displayID() == lastRegion_->displayID && view->restoreSelection(lastRegion_->rect)) {
                activeView_ = view;
                carryPanelTo(view);
                return;
            }
        }
    }
    for (SelectionView* view : views_) {
        if (view->screen() == primary) {
            activeView_ = view;
            view->setDefaultSelection();
            return;
        }
    }
}

void CaptureSelectionController::confirm()
{
    if (model_.mode != SelectionMode::Region) {
        confirmPick();
        return;
    }
    // A value still being typed is the area the user sees: applied first.
    if (panel_)
        panel_->commitTyped();
    // Read after commitTyped(), because an edit that arrives through updateField() can set
    // activeView_.
    SelectionView* view = activeView_;
    if (!view)
        return;
    if (std::optional<CaptureTarget> target = view->regionTarget())
        finish(std::move(target));
}

void CaptureSelectionController::confirmPick()
{
    // The screen the pointer is on, as a click there would pick.
    SelectionView* view = nullptr;
    for (SelectionView* each : views_) {
        if (each->isVisible() && each->geometry().contains(QCursor::pos()))
            view = each;
    }
    if (!view)
        view = activeView_ ? activeView_.data() : (views_.empty() ? nullptr : views_.front());
    // Once the overlay is in recording mode, Return must not hand over a second target.
    if (!view || view->isRecordingMode())
        return;
    if (model_.mode == SelectionMode::Display) {
        finish(CaptureTarget{CaptureTarget::FullScreen{view->displayID()}});
        return;
    }
    // The window under the pointer, else the frontmost on that screen.
    const std::optional<uint32_t> window = view->hoveredWindow();
    if (window) {
        finish(CaptureTarget{CaptureTarget::Window{*window}});
        return;
    }
    // With no window on that screen nothing is finished and the overlays stay up.
    if (!view->items().empty())
        finish(CaptureTarget{CaptureTarget::Window{view->items().front().id}});
}

void CaptureSelectionController::finish(std::optional<CaptureTarget> target)
{
    // Must run before cleanup() clears activeView_. The target is not looked at, so the area of a
    // cancelled pick is remembered too.
    if (model_.mode == SelectionMode::Region && activeView_ && activeView_->selectionRect())
        lastRegion_ = RememberedRegion{activeView_->displayID(), *activeView_->selectionRect()};
    // Taken out before it is called: the completion may start a new pick with begin(), and a
    // second finish() finds nothing left to call.
    auto completion = std::move(completion_);
    completion_ = {};
    const bool keepsOverlay = target
        && (std::holds_alternative<CaptureTarget::Region>(target->value)
            || std::holds_alternative<CaptureTarget::Window>(target->value));
    if (!keepsOverlay)
        cleanup();
    if (completion)
        completion(std::move(target));
}

// Keeps a single area across the screens: the view that held it drops its selection before the new
// one takes over, and the panel follows.
void CaptureSelectionController::setActive(SelectionView* view)
{
    if (view == activeView_)
        return;
    if (activeView_)
        activeView_->clearSelection();
    activeView_ = view;
    carryPanelTo(view);
}

void CaptureSelectionController::carryPanelTo(SelectionView* view)
{
    if (!panel_ || !view || panel_->parentWidget() == view)
        return;
    // The old view lets go of the panel first, so that two views do not both hold it.
    if (auto* from = qobject_cast<SelectionView*>(panel_->parentWidget()))
        from->setPanel(nullptr);
    // setParent() hides a widget, hence the show() that follows.
    panel_->setParent(view);
    view->setPanel(panel_);
    panel_->show();
}

void CaptureSelectionController::pointerOver(SelectionView* view)
{
    for (SelectionView* other : views_) {
        if (other != view)
            other->clearHover();
    }
}

void CaptureSelectionController::updateField(selection::RectField field, double pixels)
{
    if (!activeView_ && !views_.empty())
        activeView_ = views_.front();
    if (activeView_)
        activeView_->setField(field, pixels);
}

void CaptureSelectionController::setAspect(AspectRatio aspect)
{
    model_.aspect = aspect;
    if (activeView_)
        activeView_->applyAspect(aspect);
    model_.publish();
}

void CaptureSelectionController::frameWindow(uint32_t windowID)
{
    for (SelectionView* view : views_) {
        for (const SelectionView::Item& item : view->items()) {
            if (item.id == windowID) {
                // Made active before the selection is set, so the old area and the panel have left
                // the other view by then. The first view listing the window wins; an unknown id
                // changes nothing.
                setActive(view);
                view->setSelection(item.rect);
                return;
            }
        }
    }
}

// Keeps the active view alone. begin() sets activeView_ only in area mode, so after a window pick
// frameWindow() or setActive() must have run, or everything is taken down here.
void CaptureSelectionController::enterRecordingMode()
{
    SelectionView* active = activeView_;
    if (!active) {
        cleanup();
        return;
    }
    for (SelectionView* view : views_) {
        if (view != active) {
            view->hide();
            view->deleteLater();
        }
    }
    // Drops the pointers to the views just given to deleteLater(), which cleanup() would otherwise
    // touch again.
    views_ = {active};
    active->enterRecordingMode();
}

void CaptureSelectionController::cleanup()
{
    for (SelectionView* view : views_) {
        view->hide();
        // Deleted later, not at once: the call can come from inside a handler of the very view
        // that is closing.
        view->deleteLater();
    }
    views_.clear();
    activeView_ = nullptr;
    panel_ = nullptr;
}

} // namespace ostrel

#include "moc_CaptureSelectionController.cpp"
