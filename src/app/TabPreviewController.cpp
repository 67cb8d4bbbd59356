/*
 * Decides when the preview card shows and reuses one panel for it. A tab's enter goes through
 * schedule(), which calls show() unless a click's dismissal still holds or that recording's card
 * is already up. show() refills and places the panel and starts the watchdog; hide() stops it and
 * forgets the recording, but leaves a dismissal in force.
 */
#include "app/TabPreviewController.h"

#include "app/TabPreviewCard.h"
#include "uikit/TooltipController.h"

#include <QApplication>
#include <QCursor>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

namespace ostrel {
namespace {

constexpr int watchdogMs = 300;

} // namespace

TabPreviewController& TabPreviewController::shared()
{
    // Never deleted, so no widget or timer is torn down during static destruction. The first call
    // needs a living QApplication, as the constructor connects to it.
    static TabPreviewController* controller = new TabPreviewController;
    return *controller;
}

TabPreviewController::TabPreviewController()
{
    watchdog_.setInterval(watchdogMs);
    connect(&watchdog_, &QTimer::timeout, this, &TabPreviewController::tick);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive)
            hide();
    });
}

bool TabPreviewController::isShown() const
{
    return panel_ && panel_->isVisible() && currentID_;
}

bool TabPreviewController::stillDismissed()
{
    // The dismissal ends lazily, when this is called with the pointer off the clicked tab;
    // pointerLeft() calls it just for that effect.
    if (dismissedAnchor_ && !dismissedAnchor_->contains(QCursor::pos()))
        dismissedAnchor_.reset();
    return dismissedAnchor_.has_value();
}

void TabPreviewController::dismiss(const QRect& anchor)
{
    hide();
    dismissedAnchor_ = anchor;
}

void TabPreviewController::pointerLeft()
{
    hide();
    // A tab rebuilt or hidden under the pointer leaves too, with the pointer
    // still on it: only a pointer off the clicked tab ends the dismissal.
    stillDismissed();
}

void TabPreviewController::schedule(const Recording& recording, const QRect& anchor)
{
    if (stillDismissed())
        return;
    if (isShown() && currentID_ == recording.id()) {
        // The tab may have been rebuilt elsewhere, so the watchdog needs the new rectangle even
        // though the card is not moved.
        anchor_ = anchor;
        return;
    }
    show(recording, anchor);
}

QPoint TabPreviewController::placement(const QRect& anchor, const QSize& card, const std::optional<QRect>& available)
{
    int x = anchor.left();
    int y = anchor.bottom() + 1 + 6;
    if (available) {
        // The right limit comes last and wins when the card cannot fit. With a screen 1920 wide
        // and the anchor at 1850, x becomes 1920 - 228 - 8 = 1684.
        x = std::max(x, available->left() + 8);
        x = std::min(x, available->right() + 1 - card.width() - 8);
        y = std::min(y, available->bottom() + 1 - card.height() - 8);
    }
    return {x, y};
}

void TabPreviewController::show(const Recording& recording, const QRect& anchor)
{
    if (!panel_) {
        // A tool tip window: floats, never takes focus, ignores the mouse.
        panel_ = new QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
        panel_->setObjectName("tabPreviewPanel");
        panel_->setAttribute(Qt::WA_TranslucentBackground);
        panel_->setAttribute(Qt::WA_TransparentForMouseEvents);
        panel_->setAttribute(Qt::WA_ShowWithoutActivating);
        auto* layout = new QVBoxLayout(panel_);
        layout->setContentsMargins(0, 0, 0, 0);
        // Both hang under the tab: the close button's tooltip goes where it
        // leaves the card readable.
        TooltipController::instance().keepClearOf(panel_);
    }
    QLayout* layout = panel_->layout();
    // takeAt() hands over only the layout item; the old card belongs to the panel and must be
    // deleted too, or it would stay there under the new one.
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    auto* card = new TabPreviewCard(recording, panel_);
    layout->addWidget(card);
    const QSize size = card->sizeHint();
    // Fixed before placing, so that placement() works with the size the panel will really have.
    panel_->setFixedSize(size);

    QScreen* screen = QGuiApplication::screenAt(anchor.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const std::optional<QRect> available = screen ? std::optional<QRect>(screen->availableGeometry()) : std::nullopt;
    panel_->move(placement(anchor, size, available));
    panel_->show();
    panel_->raise();

    currentID_ = recording.id();
    anchor_ = anchor;
    watchdog_.start();
}

void TabPreviewController::hide()
{
    watchdog_.stop();
    if (panel_)
        panel_->hide();
    currentID_.reset();
}

void TabPreviewController::tick()
{
    // Allows 2 px of slack around the tab. The state is tested here as well because show() does
    // not check it, and the signal reports only changes.
    if (!anchor_.adjusted(-2, -2, 2, 2).contains(QCursor::pos())
        || QGuiApplication::applicationState() != Qt::ApplicationActive)
        hide();
}

} // namespace ostrel

#include "moc_TabPreviewController.cpp"
