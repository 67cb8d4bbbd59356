#pragma once
// Scripted self-tests of an editor tab, switched on by launch arguments
// ("--diag-…", each matched as a whole argument) and the setting
// "diag-seek". When a tab sets itself up it changes its state at once or
// schedules short scripts a fixed time later that act as a user would and
// write what they observe to the diagnostics log. Main thread only.

#include <QString>
#include <QStringList>

#include <optional>

namespace ostrel {

class EditorView;

class EditorSelfTests {
public:
    EditorSelfTests() = delete;

    // The process's launch arguments, or the test's.
    static QStringList launchArguments();
    static void setArgumentsForTesting(std::optional<QStringList> arguments);

    // Applies the immediate changes and schedules the scripts for `view`.
    static void schedule(EditorView& view);

    // A number in its shortest round-trip form, with a fraction part even
    // when whole ("2.7", "5.0").
    static QString number(double value);
};

} // namespace ostrel
