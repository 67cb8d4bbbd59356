/*
 * Passes log lines to one replaceable sink, directly on the application's thread and through its
 * event loop from other threads. Without an application object the line is dropped.
 */
#include "capture/CaptureLog.h"

#include "platform/desktop/DebugDiag.h"

#include <QCoreApplication>
#include <QThread>

namespace ostrel {
namespace {

CaptureLog::Sink& sink()
{
    static CaptureLog::Sink current = &DebugDiag::log;
    return current;
}

} // namespace

void CaptureLog::setSink(Sink newSink)
{
    sink() = newSink ? std::move(newSink) : CaptureLog::Sink(&DebugDiag::log);
}

void CaptureLog::log(const QString& line)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    if (QThread::currentThread() == app->thread()) {
        if (sink())
            sink()(line);
        return;
    }
    QMetaObject::invokeMethod(app, [line] {
        // The sink is looked up on delivery, so a queued line goes to whichever sink is set by
        // then.
        if (sink())
            sink()(line);
    }, Qt::QueuedConnection);
}

} // namespace ostrel
