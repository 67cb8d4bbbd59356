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
        // What the release set off (queued signals, a popover opening on
        // the next turn) runs before done() is asked again.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    QCoreApplication::instance()->removeEventFilter(&releases);
    return done();
}

} // namespace ostrel::test
