#pragma once
// The floating card under a hovered editor tab: a still of the recording,
// its name and when it was last edited. One shared controller owns the
// card's window; a watchdog hides it once the pointer has left the tab
// (also without a leave event) or the application is no longer active.
// Main thread only.

#include "storage/Recording.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QTimer>

#include <optional>

class QWidget;

namespace ostrel {

class TabPreviewController : public QObject {
    Q_OBJECT
public:
    static TabPreviewController& shared();

    // The pointer entered a tab whose rectangle in global coordinates is
    // anchor. The card of the same recording stays as it is; none shows
    // while the pointer has not left a tab clicked since.
    void schedule(const Recording& recording, const QRect& anchor);
    void show(const Recording& recording, const QRect& anchor);
    void hide();
    // A click on the tab at anchor: hides the card, which stays hidden until
    // the pointer has left that tab and enters a tab again (clicking
    // rebuilds the tabs under the pointer, which enters them anew).
    void dismiss(const QRect& anchor);
    // The pointer left a tab.
    void pointerLeft();

    bool isShown() const;
    std::optional<QString> currentID() const { return currentID_; }
    QWidget* panel() const { return panel_; }

    // Where the card goes: 6 pixels under the anchor, kept 8 pixels inside
    // the screen's available area on the left, right and bottom.
    static QPoint placement(const QRect& anchor, const QSize& card, const std::optional<QRect>& available);

private:
    TabPreviewController();
    void tick();
    // Whether the pointer still rests on the tab clicked last.
    bool stillDismissed();

    QPointer<QWidget> panel_;
    QTimer watchdog_;
    QRect anchor_;
    std::optional<QString> currentID_;
    std::optional<QRect> dismissedAnchor_;
};

} // namespace ostrel
