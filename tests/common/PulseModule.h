#pragma once
// A module loaded into the test's audio server (a sine source standing in
// for a microphone, a null sink) for as long as this lives, or until unload()
// takes it away as a user unplugging a device would.

#include <QProcess>
#include <QString>
#include <QStringList>

namespace ostrel::test {

class PulseModule {
public:
    explicit PulseModule(const QStringList& arguments)
    {
        QProcess pactl;
        pactl.start(QStringLiteral("pactl"), QStringList{QStringLiteral("load-module")} + arguments);
        pactl.waitForFinished();
        index_ = QString::fromUtf8(pactl.readAllStandardOutput()).trimmed();
    }
    ~PulseModule() { unload(); }
    PulseModule(const PulseModule&) = delete;
    PulseModule& operator=(const PulseModule&) = delete;

    bool loaded() const { return !index_.isEmpty(); }
    // True when the server took it away.
    bool unload()
    {
        if (index_.isEmpty())
            return false;
        const bool done = QProcess::execute(QStringLiteral("pactl"), {QStringLiteral("unload-module"), index_}) == 0;
        index_.clear();
        return done;
    }

private:
    QString index_;
};

} // namespace ostrel::test
