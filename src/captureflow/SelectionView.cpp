/*
 * The overlay on which an area, a window or a display is picked. Dragging, typing and restoring
 * change selection_, and publish() then copies the outcome to the shared model, moves the region
 * panel, signals the change and asks for a repaint; selection_ is the source and the model a copy.
 * In the other modes updateHover keeps hovered_, an index into items_, and a click picks an item.
 * Painting and hit testing share hoverLayoutOf, so what is drawn is also what reacts. A pick is
 * handed to the controller, and enterRecordingMode turns the view into a passive surround of the
 * area.
 */
#include "captureflow/SelectionView.h"

#include "captureflow/CaptureSelectionController.h"
#include "captureflow/ScreenBackdrop.h"
#include "captureflow/SelectionModel.h"
#include "captureflow/WindowResizer.h"
#include "captureflow/RegionPanel.h"
#include "uikit/BlurredShadow.h"
#include "uikit/FHover.h"
#include "uikit/TextLook.h"
#include "uikit/WindowFlagsInPlace.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QVBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

#include <cmath>

namespace ostrel {

namespace {

// Has to stay above hoveredAccent, whose initializer reads it: such objects are set up in the
// order they stand in the file.
const QColor accent(61, 125, 255);
// The start button under the pointer: the accent 14 % of the way to white.
const QColor hoveredAccent = FHover::mix(accent, Qt::white, 0.14);
const QString startTitle = QStringLiteral("Start recording");

// Used for measuring in anchorOf and hoverLayoutOf and for drawing in paintEvent. A different font
// in one of them would cut the text or shift the clickable places away from it.
QFont sizeFont()
{
    QFont font = sizedFont(QFont(), 24, QFont::DemiBold);
    font.setStyleHint(QFont::Monospace);
    return font;
}

QFont buttonFont()
{
    return sizedFont(QFont(), 13, QFont::DemiBold);
}

QFont labelFont()
{
    return sizedFont(QFont(), 12, QFont::Medium);
}

long long nearest(double value)
{
    return std::llround(value);
}

} // namespace

// Without compositing the backdrop is grabbed once, here, and stays a still picture for the life
// of the view. A null screen gets a geometry of 800 × 600 and no backdrop.
SelectionView::SelectionView(QScreen* screen, const DisplayPixels& display, SelectionMode mode,
                             const std::vector<PickableWindow>& windows, SelectionModel& model,
                             CaptureSelectionController& controller, bool composited)
    : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool)
    , display_(display)
    , mode_(mode)
    , model_(model)
    , controller_(controller)
    , composited_(composited)
{
    canResize = [](uint32_t windowID) { return WindowResizer::canResize(windowID); };
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("SelectionOverlay"));
    setWindowTitle(QStringLiteral("Ostrel selection"));
    // Without tracking, moves arrive only while a button is held, and neither hovering nor the
    // grip cursors would work.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    const QRect geometry = screen ? screen->geometry() : QRect(0, 0, 800, 600);
    if (composited_)
        setAttribute(Qt::WA_TranslucentBackground);
    else if (screen)
        backdrop_ = screenWithoutOurWindows(screen);
    setScreen(screen);
    setGeometry(geometry);
    setCursor(mode_ == SelectionMode::Region ? Qt::CrossCursor : Qt::ArrowCursor);

    // Windows come listed, and the display is read out, in the display's
    // pixels; the overlay lays them out in its points.
    if (mode_ == SelectionMode::Display) {
        // Id 0 marks an item that is no window, so updateHover does not ask whether it can be
        // resized.
        items_.push_back(Item{0, QRectF(0, 0, geometry.width(), geometry.height()), QString(), 0, display_.bounds});
    } else {
        const QRectF local(0, 0, geometry.width(), geometry.height());
        // The order is kept and has to be front to back: updateHover takes the first hit, and
        // anchorOf counts earlier items as lying in front. Windows that miss this screen are
        // dropped, so an index into items_ is not one into windows.
        for (const PickableWindow& window : windows) {
            const QRectF rect = display_.localPoints(window.frame);
            if (rect.intersects(local))
                items_.push_back(Item{window.windowID, rect, window.title, window.pid, window.frame});
        }
    }
}

void SelectionView::setPanel(QWidget* panel)
{
    panel_ = panel;
    layoutPanel();
}

std::optional<double> SelectionView::lockRatio() const
{
    return widthOverHeight(model_.aspect);
}

// Call this after changing selection_, or the model goes on holding the old area. The fields are
// written before the signal goes out, so that listeners reading the model find the new values. An
// area can be confirmed from 24 points on each side; in the other modes a hovered item is enough.
void SelectionView::publish()
{
    model_.canConfirm = selection_ && selection_->width() >= selection::minimumSide
        && selection_->height() >= selection::minimumSide;
    if (mode_ != SelectionMode::Region)
        model_.canConfirm = hovered_.has_value();
    model_.rect = selection_;
    model_.scale = display_.scale;
    layoutPanel();
    model_.publish();
    update();
}

// Tests the size itself instead of relying on the model's canConfirm. The area is rounded outwards
// in points first and turned into the display's pixels after that.
std::optional<CaptureTarget> SelectionView::regionTarget() const
{
    if (mode_ != SelectionMode::Region || !selection_ || selection_->width() < selection::minimumSide
        || selection_->height() < selection::minimumSide)
        return std::nullopt;
    return CaptureTarget{
        CaptureTarget::Region{display_.displayID, QRectF(display_.localPixels(selection::integral(*selection_)))}};
}

// False means that nothing was changed: the mode has no area, or the screen cannot hold the
// minimum.
bool SelectionView::restoreSelection(const QRectF& rect)
{
    if (mode_ != SelectionMode::Region)
        return false;
    const std::optional<QRectF> fitted = selection::restore(rect, boundsSize());
    if (!fitted)
        return false;
    selection_ = fitted;
    publish();
    return true;
}

void SelectionView::setDefaultSelection()
{
    if (mode_ != SelectionMode::Region)
        return;
    selection_ = selection::integral(selection::defaultRect(boundsSize(), lockRatio()));
    publish();
}

// Does not go through publish(), which in the other modes would set canConfirm again from
// hovered_.
void SelectionView::clearSelection()
{
    selection_.reset();
    model_.canConfirm = false;
    model_.rect.reset();
    model_.scale = display_.scale;
    layoutPanel();
    model_.publish();
    update();
}

void SelectionView::applyAspect(AspectRatio aspect)
{
    const std::optional<double> ratio = widthOverHeight(aspect);
    if (mode_ != SelectionMode::Region || !selection_ || !ratio)
        return;
    selection_ = selection::applyAspect(*selection_, *ratio, boundsSize());
    publish();
}

void SelectionView::setField(selection::RectField field, double pixels)
{
    selection_ = selection::setField(selection_, field, pixels, display_.scale, lockRatio(), boundsSize());
    publish();
}

// Only repaints: the model and the panel keep their state, and the rectangle is taken as given,
// without fitting it to the screen.
void SelectionView::setSelection(const QRectF& rect)
{
    selection_ = rect;
    update();
}

void SelectionView::enterRecordingMode()
{
    recordingMode_ = true;
    hovered_.reset();
    if (panel_)
        panel_->hide();
    // In place: re-creating the window would unmap it for a moment.
    setWindowFlagInPlace(this, Qt::WindowTransparentForInput, true);
    setWindowFlagInPlace(this, Qt::WindowDoesNotAcceptFocus, true);
    if (!composited_ && selection_) {
        // Nothing shows through without a compositor: keep only a frame
        // around the area so the live screen stays in view.
        const QRect outer = selection_->toAlignedRect().adjusted(-3, -3, 3, 3);
        const QRect inner = selection_->toAlignedRect();
        // The ring is 3 points wide: an area starting at x 100 leaves a band from 97 to 100 on its
        // left. The frame in paintEvent has a pen of 2 centred 2 points outside the area, so it
        // covers 1 to 3 points out and just fits the ring.
        setMask(QRegion(outer).subtracted(QRegion(inner)));
    } else if (!composited_) {
        // With no area there is no frame to keep. An empty region would mean no mask at all and
        // leave the whole overlay up, so one point stays.
        setMask(QRegion(0, 0, 1, 1));
    }
    update();
}

void SelectionView::layoutPanel()
{
    if (!panel_ || mode_ != SelectionMode::Region)
        return;
    // The size it is drawn at: its contents' hint held to its own limits
    // (the card's width is fixed, narrower than what its contents ask).
    QSize drawn = panel_->sizeHint().expandedTo(panel_->minimumSize()).boundedTo(panel_->maximumSize());
    if (panel_->hasHeightForWidth())
        drawn.setHeight(panel_->heightForWidth(drawn.width()));
    QSizeF size = drawn;
    if (size.width() < 1)
        size = panel_->size();
    // With no selection yet the panel stands where it would for the default area. labelRect() is
    // invalid then, and panelOrigin leaves it out.
    const QRectF area = selection_.value_or(selection::defaultRect(boundsSize(), lockRatio()));
    const QPointF origin = selection::panelOrigin(size, area, boundsSize(), labelRect());
    panel_->setGeometry(QRectF(origin, size).toRect());
}

QString SelectionView::sizeText(const Item& item) const
{
    return QStringLiteral("%1 × %2").arg(nearest(item.global.width())).arg(nearest(item.global.height()));
}

// The item must be a reference into items_, not a copy, as its index is taken from its address.
// The result is worked out on first use and cached per index, because the search through the
// windows in front is too costly for each mouse move; whatever changes a rectangle in items_ has
// to clear anchors_.
QRectF SelectionView::anchorOf(const Item& item) const
{
    const std::size_t index = std::size_t(&item - items_.data());
    if (mode_ != SelectionMode::Window || index >= items_.size())
        return item.rect;
    anchors_.resize(items_.size());
    if (!anchors_[index]) {
        std::vector<QRectF> inFront;
        for (std::size_t i = 0; i < index; ++i)
            inFront.push_back(items_[i].rect);
        const QFontMetricsF sizeMetrics(sizeFont());
        const QString text = sizeText(item);
        const QSizeF block = selection::hoverBlockSize(
            QSizeF(sizeMetrics.horizontalAdvance(text), sizeMetrics.height()),
            QFontMetricsF(buttonFont()).horizontalAdvance(startTitle));
        anchors_[index] = selection::hoverAnchor(item.rect, inFront, boundsSize(), block);
    }
    return *anchors_[index];
}

// The readout is 22 points wider when resizableHover_ is set, so that flag has to be settled for
// the hovered window before this layout is used for a hit test.
selection::HoverLayout SelectionView::hoverLayoutOf(const Item& item) const
{
    const QFontMetricsF sizeMetrics(sizeFont());
    const QFontMetricsF buttonMetrics(buttonFont());
    const QString text = sizeText(item);
    return selection::hoverLayout(anchorOf(item), QSizeF(sizeMetrics.horizontalAdvance(text), sizeMetrics.height()),
                                  resizableHover_ && mode_ == SelectionMode::Window,
                                  buttonMetrics.horizontalAdvance(startTitle));
}

// The selection is held in points and shown in pixels: a width of 640.5 at scale 2 reads 1281.
QString SelectionView::labelText(const QRectF& area) const
{
    return QStringLiteral("%1 × %2").arg(nearest(area.width() * display_.scale)).arg(nearest(area.height() * display_.scale));
}

// Both paintEvent and layoutPanel use this, so the panel keeps clear of the pill just where it is
// drawn.
QRectF SelectionView::labelRect() const
{
    if (mode_ != SelectionMode::Region || !selection_)
        return {};
    const QFontMetricsF metrics(labelFont());
    const QString label = labelText(*selection_);
    return selection::labelPill(*selection_, QSizeF(metrics.horizontalAdvance(label), metrics.height()));
}

Qt::CursorShape SelectionView::cursorFor(const std::optional<selection::Grip>& grip) const
{
    if (!grip)
        return Qt::CrossCursor;
    if (grip->isMove)
        return Qt::OpenHandCursor;
    // Equal signs are the top-left (−1, −1) and bottom-right (1, 1) corners, which share one
    // diagonal; mixed signs are the other two.
    if (grip->isCorner())
        return grip->cx == grip->cy ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor;
    return grip->cy != 0 ? Qt::SizeVerCursor : Qt::SizeHorCursor;
}

// The target is larger than the text, but its 8 points below stay within the gap of 14 above the
// button, so the two do not overlap.
bool SelectionView::onReadout(const Item& item, QPointF p) const
{
    return resizableHover_ && hoverLayoutOf(item).size.adjusted(-10, -8, 10, 8).contains(p);
}

void SelectionView::updateHover(QPointF p)
{
    const std::optional<uint32_t> previous = hovered_ ? std::optional<uint32_t>(items_[*hovered_].id) : std::nullopt;
    // The pointer on the hovered window's button or readout stays with that
    // window: what is drawn under the pointer is what a click picks.
    const bool onControls = hovered_
        && (hoverLayoutOf(items_[*hovered_]).start.contains(p) || onReadout(items_[*hovered_], p));
    if (!onControls) {
        hovered_.reset();
        for (std::size_t i = 0; i < items_.size(); ++i) {
            if (items_[i].rect.contains(p)) {
                hovered_ = i;
                break;
            }
        }
    }
    // Resizability is asked for only when another window comes under the pointer, not on each
    // move. Ids are compared, and an empty previous counts as a change.
    if (hovered_ && previous != items_[*hovered_].id)
        resizableHover_ = mode_ == SelectionMode::Window && items_[*hovered_].id != 0 && canResize
            && canResize(items_[*hovered_].id);
    else if (!hovered_)
        resizableHover_ = false;
    // These two come after resizableHover_ is settled, because both the layout and onReadout
    // depend on it.
    hoveredButton_ = hovered_ && hoverLayoutOf(items_[*hovered_]).start.contains(p);
    hoveredResize_ = hovered_ && onReadout(items_[*hovered_], p);
    setCursor(hoveredButton_ || hoveredResize_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
    model_.canConfirm = hovered_.has_value();
    controller_.pointerOver(this);
    model_.publish();
    update();
}

// Leaves the model alone: canConfirm stays as it was last published.
void SelectionView::clearHover()
{
    if (!hovered_)
        return;
    hovered_.reset();
    hoveredButton_ = false;
    hoveredResize_ = false;
    resizableHover_ = false;
    update();
}

void SelectionView::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF p = event->position();
    if (recordingMode_)
        return;
    if (mode_ != SelectionMode::Region) {
        updateHover(p);
        return;
    }
    if (!(event->buttons() & Qt::LeftButton) || drag_ == Drag::None) {
        setCursor(cursorFor(selection_ ? selection::gripAt(p, *selection_) : std::nullopt));
        return;
    }
    // A held drag goes on reporting positions beyond the window. They are brought back to its
    // edges here, as rectFrom does not cap an area drawn without a ratio.
    const QPointF q(std::clamp(p.x(), 0.0, double(width())), std::clamp(p.y(), 0.0, double(height())));
    if (drag_ == Drag::Create) {
        // Once 4 points have been passed the flag stays set, so coming back close to the anchor
        // still draws instead of counting as a click.
        if (!didDragCreate_ && std::hypot(q.x() - dragAnchor_.x(), q.y() - dragAnchor_.y()) >= selection::dragThreshold)
            didDragCreate_ = true;
        if (didDragCreate_)
            selection_ = selection::rectFrom(dragAnchor_, q, lockRatio(), boundsSize());
    } else if (grip_.isMove) {
        // The offset keeps the grabbed point under the pointer: an area at (100, 100) pressed at
        // (130, 120) has the offset (30, 20), so a pointer at (230, 220) puts it at (200, 200).
        selection_ = selection::moveTo(dragStart_, q - moveOffset_, boundsSize());
    } else {
        std::optional<double> ratio = lockRatio();
        // Shift on a corner holds the shape the area had at the press; a lock in the model goes
        // before it. The height is tested because it is the divisor.
        if (!ratio && (event->modifiers() & Qt::ShiftModifier) && grip_.isCorner() && dragStart_.height() > 0)
            ratio = dragStart_.width() / dragStart_.height();
        // Always from dragStart_, never from the last selection_: an area squeezed at an edge or
        // at the minimum gets its size back when the pointer returns.
        selection_ = selection::resize(grip_, q, dragStart_, ratio, boundsSize());
    }
    publish();
}

void SelectionView::mousePressEvent(QMouseEvent* event)
{
    if (recordingMode_ || event->button() != Qt::LeftButton)
        return;
    const QPointF p = event->position();
    controller_.setActive(this);
    if (mode_ == SelectionMode::Window) {
        // The hovered window goes first, since its button or readout may lie over a window that
        // the search below would find instead.
        if (hovered_) {
            const Item& item = items_[*hovered_];
            if (onReadout(item, p)) {
                openResizeMenu(item, event->position().toPoint());
                return;
            }
            // The button picks the window it belongs to, wherever it lies.
            if (hoverLayoutOf(item).start.contains(p)) {
                controller_.finish(CaptureTarget{CaptureTarget::Window{item.id}});
                return;
            }
        }
        // Elsewhere the first item under the pointer is picked, the frontmost one. A click beside
        // the windows falls through and does nothing.
        for (const Item& item : items_) {
            if (item.rect.contains(p)) {
                if (onReadout(item, p)) {
                    openResizeMenu(item, event->position().toPoint());
                    return;
                }
                controller_.finish(CaptureTarget{CaptureTarget::Window{item.id}});
                return;
            }
        }
        return;
    }
    if (mode_ == SelectionMode::Display) {
        controller_.finish(CaptureTarget{CaptureTarget::FullScreen{display_.displayID}});
        return;
    }
    // A press on a grip starts a move or a resize from a snapshot of the area. Anywhere else it
    // starts a new one, but the old area is kept aside and stays visible until the drag passes the
    // threshold.
    const std::optional<selection::Grip> grip = selection_ ? selection::gripAt(p, *selection_) : std::nullopt;
    if (grip) {
        drag_ = Drag::Active;
        grip_ = *grip;
        dragStart_ = *selection_;
        if (grip->isMove) {
            setCursor(Qt::ClosedHandCursor);
            moveOffset_ = p - selection_->topLeft();
        }
    } else {
        drag_ = Drag::Create;
        dragAnchor_ = p;
        preCreateSelection_ = selection_;
        didDragCreate_ = false;
    }
}

void SelectionView::mouseReleaseEvent(QMouseEvent* event)
{
    if (recordingMode_ || mode_ != SelectionMode::Region)
        return;
    if (drag_ == Drag::Create) {
        // A plain click or a sliver such as 20 × 200 brings back the area from before the press,
        // or none if there was none, so that a slip does not cost the user the selection.
        const bool tooSmall = selection_
            && (selection_->width() < selection::minimumSide || selection_->height() < selection::minimumSide);
        if (!didDragCreate_ || tooSmall)
            selection_ = preCreateSelection_;
    }
    drag_ = Drag::None;
    setCursor(cursorFor(selection_ ? selection::gripAt(event->position(), *selection_) : std::nullopt));
    publish();
}

void SelectionView::openResizeMenu(const Item& item, QPoint at)
{
    // Sizes are the display's pixels, as the window's readout shows them.
    QScreen* reference = screen();
    // Presets larger than the screen's available part are greyed out; both sides of the comparison
    // are in pixels. Without a screen there is nothing to compare with, and they stay enabled.
    const QRect available = reference ? DisplayPixels::rootPixels(reference, reference->availableGeometry()) : QRect();
    auto enabled = [&](const WindowResizer::Preset& preset) {
        return !reference || (available.width() >= preset.width && available.height() >= preset.height);
    };
    const uint32_t id = item.id;
    QPointer<SelectionView> self(this);
    auto addSize = [&](QMenu& menu, const WindowResizer::Preset& preset) {
        QAction* action = menu.addAction(preset.label(), this, [self, id, preset] {
            if (self)
                self->applyResize(id, QSize(int(preset.width), int(preset.height)));
        });
        action->setEnabled(enabled(preset));
    };
    QMenu menu(this);
    for (const WindowResizer::Preset& preset : WindowResizer::common())
        addSize(menu, preset);
    menu.addSeparator();
    for (const WindowResizer::Group& group : WindowResizer::groups()) {
        QMenu* submenu = menu.addMenu(group.title);
        for (const WindowResizer::Preset& preset : group.presets)
            addSize(*submenu, preset);
    }
    menu.addSeparator();
    menu.addAction(QStringLiteral("Custom\u2026"), this, [self, id] {
        if (self)
            self->resizeCustom(id);
    });
    menu.exec(mapToGlobal(at));
}

void SelectionView::resizeCustom(uint32_t windowID)
{
    // Looked up by id, and again in applyResize, so that no iterator has to live through the
    // dialog's own event loop.
    const auto found = std::find_if(items_.begin(), items_.end(), [&](const Item& item) { return item.id == windowID; });
    if (found == items_.end())
        return;
    QDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("Resize window"));
    dialog.setWindowFlag(Qt::WindowStaysOnTopHint);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QStringLiteral("Size in pixels. The recording has this size."), &dialog));
    auto* row = new QHBoxLayout;
    auto* width = new QLineEdit(QString::number(nearest(found->global.width())), &dialog);
    auto* height = new QLineEdit(QString::number(nearest(found->global.height())), &dialog);
    width->setFixedWidth(80);
    height->setFixedWidth(80);
    row->addWidget(width);
    row->addWidget(new QLabel(QStringLiteral("\u00d7"), &dialog));
    row->addWidget(height);
    layout->addLayout(row);
    auto* buttons = new QDialogButtonBox(&dialog);
    buttons->addButton(QStringLiteral("Resize"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    // The overlay stays above normal windows: step it down while asking.
    QPointer<SelectionView> self(this);
    setWindowFlagInPlace(this, Qt::WindowStaysOnTopHint, false);
    const int answer = dialog.exec();
    if (!self)
        return;
    // Done before the answer is looked at, so that a cancelled dialog also brings the overlay back
    // on top with the keyboard.
    setWindowFlagInPlace(this, Qt::WindowStaysOnTopHint, true);
    raise();
    // Return and Escape belong to the overlay again.
    activateWindow();
    setFocus();
    controller_.overlaysRaised();
    if (answer != QDialog::Accepted)
        return;
    // Finite decimal numbers only, no blank before them.
    const auto pixels = [](const QString& text) {
        return text.startsWith(QLatin1Char(' ')) ? std::nullopt : RegionPanel::parsePixels(text);
    };
    const double w = pixels(width->text()).value_or(0);
    const double h = pixels(height->text()).value_or(0);
    // Text that is no number counts as 0 and fails here, as does a size under 200 × 150; the
    // window then keeps its size without a message.
    if (w >= 200 && h >= 150)
        applyResize(windowID, QSize(int(std::lround(w)), int(std::lround(h))));
}

void SelectionView::applyResize(uint32_t windowID, QSize size)
{
    const auto found = std::find_if(items_.begin(), items_.end(), [&](const Item& item) { return item.id == windowID; });
    // X11 resizes by window, whatever process owns it.
    if (found == items_.end())
        return;
    QPointer<SelectionView> self(this);
    // The outcome arrives through the callback, possibly after the view is gone, hence the
    // QPointer. No value means no change. The rectangle reported back is stored, not the size
    // asked for, as the window may have ended up with another one.
    WindowResizer::resize(windowID, found->global, size, [self, windowID](std::optional<QRect> resized) {
        if (!self || !resized)
            return;
        for (std::size_t i = 0; i < self->items_.size(); ++i) {
            Item& item = self->items_[i];
            if (item.id != windowID)
                continue;
            item.global = *resized;
            item.rect = self->display_.localPoints(*resized);
            // Keeps the highlight on the resized window even if it no longer lies under the
            // pointer.
            self->hovered_ = i;
        }
        // Windows behind the resized one may show more or less of themselves.
        self->anchors_.clear();
        self->update();
    });
}

bool SelectionView::focusNextPrevChild(bool next)
{
    // Through the region panel's fields first; where the chain would come
    // back round to the overlay itself, on to the capture bar.
    QWidget* from = focusWidget();
    const bool moved = QWidget::focusNextPrevChild(next);
    // The chain counts as ended when Qt found no next widget, when focus landed on the overlay, or
    // when it did not move at all. Returning true then tells Qt that the key was dealt with;
    // without a handler Qt's own answer stands.
    const bool wrapped = !moved || focusWidget() == this || focusWidget() == from;
    if (wrapped && controller_.onTabOut) {
        controller_.onTabOut(next);
        return true;
    }
    return moved;
}

void SelectionView::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        controller_.confirm();
        return;
    case Qt::Key_Escape:
        // No value means that the pick ends without a target.
        controller_.finish(std::nullopt);
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void SelectionView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    // Source mode replaces what the window held, alpha included; filling with a transparent colour
    // in the usual SourceOver mode would change nothing. The dimming after it is black at 89 of
    // 255, about 35 %.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    if (!backdrop_.isNull())
        painter.drawPixmap(rect(), backdrop_);
    else
        painter.fillRect(bounds, Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.fillRect(bounds, QColor(0, 0, 0, 89));

    // Takes the dimming off an area. With a backdrop its bright part is painted again: at ratio 2,
    // 200 × 100 points at (100, 50) come from 400 × 200 pixels at (200, 100). Otherwise the pixels
    // are made transparent and the live screen shows; the mode has to be put back, or later
    // drawing would erase too.
    auto clear = [&](const QRectF& area) {
        if (!backdrop_.isNull()) {
            // The source is counted in the picture's own pixels.
            const double ratio = backdrop_.devicePixelRatio();
            painter.drawPixmap(area, backdrop_,
                               QRectF(area.topLeft() * ratio, area.size() * ratio));
            return;
        }
        painter.setCompositionMode(QPainter::CompositionMode_Clear);
        painter.fillRect(area, Qt::transparent);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    };

    if (recordingMode_) {
        if (selection_) {
            clear(*selection_);
            if (!composited_) {
                painter.setPen(QPen(accent, 2));
                painter.drawRect(selection_->adjusted(-2, -2, 2, 2));
            }
        }
        return;
    }
    if (mode_ == SelectionMode::Region) {
        if (!selection_)
            return;
        const QRectF s = *selection_;
        clear(s);
        painter.setPen(QPen(Qt::white, 1));
        // Half a point inwards puts the whole line of 1 point inside the area instead of astride
        // its edge.
        painter.drawRect(s.adjusted(0.5, 0.5, -0.5, -0.5));
        QPen grid(QColor(255, 255, 255, 89), 1);
        grid.setDashPattern({4, 4});
        painter.setPen(grid);
        for (int i = 1; i <= 2; ++i) {
            const double x = s.left() + s.width() * i / 3;
            const double y = s.top() + s.height() * i / 3;
            painter.drawLine(QPointF(x, s.top()), QPointF(x, s.bottom()));
            painter.drawLine(QPointF(s.left(), y), QPointF(s.right(), y));
        }
        painter.setPen(QPen(QColor(0, 0, 0, 77), 1));
        painter.setBrush(Qt::white);
        const std::vector<QPointF> handles = {
            s.topLeft(), {s.center().x(), s.top()}, s.topRight(), {s.left(), s.center().y()},
            {s.right(), s.center().y()}, s.bottomLeft(), {s.center().x(), s.bottom()}, s.bottomRight()};
        for (const QPointF& centre : handles)
            painter.drawEllipse(QRectF(centre.x() - 5, centre.y() - 5, 10, 10));
        const QString label = labelText(s);
        painter.setFont(labelFont());
        const QRectF pill = labelRect();
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 153));
        painter.drawRoundedRect(pill, 5, 5);
        painter.setPen(Qt::white);
        // The inset of 6 and 3 on each side is the padding labelPill adds, 12 across and 6 down;
        // the two have to agree or the text is cut.
        painter.drawText(pill.adjusted(6, 3, -6, -3), Qt::AlignLeft | Qt::AlignVCenter, label);
        return;
    }
    if (!hovered_)
        return;
    const Item& item = items_[*hovered_];
    clear(item.rect);
    QColor tint = accent;
    tint.setAlphaF(0.22);
    painter.fillRect(item.rect, tint);
    painter.setPen(QPen(accent, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(item.rect.adjusted(1, 1, -1, -1));
    const selection::HoverLayout layout = hoverLayoutOf(item);
    painter.setPen(Qt::NoPen);
    painter.setBrush(hoveredButton_ ? hoveredAccent : accent);
    painter.drawRoundedRect(layout.start, layout.start.height() / 2, layout.start.height() / 2);
    painter.setPen(Qt::white);
    painter.setFont(buttonFont());
    painter.drawText(layout.start, Qt::AlignCenter, startTitle);
    const QColor readout(255, 255, 255, hoveredResize_ ? 199 : 255);
    // Gives back the 22 points hoverLayout added on the right, so the digits are centred without
    // the chevron. That is 13 wide and ends at the readout's right edge, which leaves 9 between
    // them.
    const QRectF textArea = resizableHover_ ? layout.size.adjusted(0, 0, -22, 0) : layout.size;
    const QString text = sizeText(item);
    const bool chevron = resizableHover_;
    // Takes its painter as an argument because it runs twice: first to give the shadow its shape,
    // then to draw the readout itself on top.
    const auto drawReadout = [&](QPainter& on, const QColor& colour) {
        on.setFont(sizeFont());
        on.setPen(colour);
        on.drawText(textArea, Qt::AlignCenter, text);
        if (chevron) {
            const double x0 = layout.size.right() - 13;
            const double yc = layout.size.center().y();
            on.setPen(QPen(colour, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            on.drawPolyline(QPolygonF(
                {QPointF(x0, yc - 2.275), QPointF(x0 + 6.5, yc + 3.575), QPointF(x0 + 13, yc - 2.275)}));
        }
    };
    // White digits over a light window stay legible on their own shadow.
    drawBlurredShadow(painter, layout.size, 12, QColor(0, 0, 0, 166),
                      [&](QPainter& on) { drawReadout(on, readout); });
    drawReadout(painter, readout);
}

} // namespace ostrel

#include "moc_SelectionView.cpp"
