/*
 * Shows a window for widget tests and waits until it is active, and replaces the animation clock
 * with a hand-set time.
 */
#include "TestWindow.h"

#include "uikit/AnimationClock.h"
#include "common/HangLimit.h"

#include <QCoreApplication>
#include <QTest>

namespace ostrel {

TestWindow::TestWindow(int width)
    : column_(new QVBoxLayout(this))
{
    column_->setContentsMargins(20, 20, 20, 20);
    column_->setSpacing(12);
    column_->setAlignment(Qt::AlignTop);
    resize(width, 400);
    show();
    activateWindow();
    if (!QTest::qWaitForWindowActive(this, test::hangLimitMs()))
        qWarning("test window did not become active");
}

void TestWindow::settle()
{
    // The layout is applied first, so the events that follow see the final sizes.
    column_->activate();
    QCoreApplication::processEvents();
}

ManualAnimationTime::ManualAnimationTime()
{
    AnimationClock::setSourceForTesting([this] { return nowMs; });
}

ManualAnimationTime::~ManualAnimationTime()
{
    // The installed source captures this object and must not outlive it.
    AnimationClock::setSourceForTesting({});
}

} // namespace ostrel
