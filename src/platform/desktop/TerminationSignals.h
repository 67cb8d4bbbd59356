#pragma once
// SIGTERM and SIGINT turned into a signal on the main thread, so that being
// told to end (by the system, a session, or Ctrl+C in a terminal) ends the
// application as its own quit does, instead of the default of dying on the
// spot with work still running on other threads.
//
// One instance at a time, made and used on the main thread. The handler
// only writes a byte to a socket that the main thread's event loop reads;
// while the instance lives the signals are caught, and when it goes their
// default action comes back.

#include <QObject>

class QSocketNotifier;

namespace ostrel {

class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

signals:
    // One or more of the signals came since the last time.
    void terminationRequested();

private:
    void readSignal();

    QSocketNotifier* notifier_ = nullptr;
};

} // namespace ostrel
