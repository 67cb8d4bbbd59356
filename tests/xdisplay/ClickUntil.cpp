#include "xdisplay/ClickUntil.h"

#include "common/EventLoopWait.h"
#include "xdisplay/XTestClient.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>

namespace ostrel::test {
namespace {

// Counts the button releases this program delivers, to anything.
class ReleaseCount : public QObject {
public:
    int count = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonRelease)
            ++count;
        return false;
    }
};

// What a release set off (queued signals, a popover opening on the next
// turn) runs.
void runWhatTheReleaseSetOff()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

} // namespace

bool clickUntil(XTestClient& driver, const std::function<QPoint()>& where, const std::function<bool()>& done)
{
    ReleaseCount releases;
    QCoreApplication::instance()->installEventFilter(&releases);
    const QDeadlineTimer deadline(hangLimitMs());
    while (!done() && !deadline.hasExpired()) {
        const int before = releases.count;
        const QPoint at = where();
        driver.click(at);
        driver.sync();
        // A click that missed, because the window manager moved the window
        // after this program had placed it, reaches nothing of ours: once
        // the program learns where its window went, the click goes there.
        if (!waitUntil([&] { return done() || releases.count > before || where() != at; },
                       int(deadline.remainingTime())))
            break;
        runWhatTheReleaseSetOff();
    }
    QCoreApplication::instance()->removeEventFilter(&releases);
    return done();
}

bool clickArrived(XTestClient& driver, QPoint at, uint8_t button)
{
    ReleaseCount releases;
    QCoreApplication::instance()->installEventFilter(&releases);
    driver.click(at, button);
    driver.sync();
    const bool arrived = waitUntil([&] { return releases.count > 0; });
    QCoreApplication::instance()->removeEventFilter(&releases);
    if (arrived)
        runWhatTheReleaseSetOff();
    return arrived;
}

} // namespace ostrel::test
