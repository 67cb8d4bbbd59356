#pragma once
// The opt-in diagnostics log. It is on when any launch argument begins with
// "--diag"; then each log() call appends the message and one line feed to
// "/tmp/ostrel-diag/diag.log", with nothing added. The file is never
// truncated or removed, so it collects every launch that had the log on.
//
// The folder lies in the shared /tmp, so it is made with mode 0700 and used
// only when it is a real folder owned by this user; the file is opened
// without following a symbolic link and created with mode 0600. When any of
// that fails, the line is dropped without a word: the log never reports.
//
// Main thread only: code on other threads hands its message to the main
// thread first, so lines appear in call order.

#include <QString>
#include <QStringList>

#include <optional>

namespace ostrel {

class DebugDiag {
public:
    DebugDiag() = delete;

    // "/tmp/ostrel-diag/diag.log" (or the test override's path).
    static QString logPath();
    // Read anew on every call from the process's full argument list.
    static bool isEnabled();
    // Whether these arguments turn the log on (a case-sensitive prefix test).
    static bool enabledBy(const QStringList& arguments);
    // Appends message + "\n" when enabled; does nothing otherwise.
    static void log(const QString& message);

    // Tests run with their own log path and launch arguments so that they
    // never write the real log. std::nullopt restores the real ones.
    struct TestOverride {
        QString logPath;
        QStringList arguments;
    };
    static void setTestOverride(std::optional<TestOverride> override);
};

} // namespace ostrel
