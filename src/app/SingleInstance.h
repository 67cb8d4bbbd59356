#pragma once
// One Ostrel per user. The first instance listens on a local socket in the
// user's private runtime folder (mode 0700); a later launch hands its file
// arguments over and exits. Only peers running as the same user are heard,
// and a message is bounded in size. An empty list means "reopen".

#include <QLocalServer>
#include <QObject>
#include <QStringList>

namespace ostrel {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    // socketPath empty: "ostrel/instance" in the user's runtime folder.
    explicit SingleInstance(QString socketPath = {}, QObject* parent = nullptr);

    static QString defaultSocketPath();
    const QString& socketPath() const { return socketPath_; }

    // Hands paths (made absolute) to a running instance. True when one took
    // them; false when none answers (this process should become it).
    bool handOver(const QStringList& paths, int timeoutMs = 2000) const;
    // Becomes the running instance; a stale socket left by a crash is
    // replaced. False when the folder or the socket cannot be made.
    bool listen();
    // Stops answering later launches (this instance is going away: a launch
    // from now on becomes the running instance itself).
    void close();

    static constexpr qint64 maximumMessageBytes = 1 << 20;

signals:
    // Paths from a later launch (absolute, possibly none).
    void filesReceived(const QStringList& paths);

private:
    void accept();

    QString socketPath_;
    QLocalServer server_;
};

} // namespace ostrel
