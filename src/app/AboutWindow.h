#pragma once
// The about window: logo, name, version line, "Check for Updates" and the
// copyright line. Created on first show and kept; every show centres it.

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace ostrel {

class AboutWindow {
public:
    AboutWindow() = delete;

    static void show();
    static QWidget* window();

    // "Version 1.4 (212)", "Version 1.4" without a build, "" without a version.
    static QString versionText(const std::optional<QString>& shortVersion, const std::optional<QString>& build);
    // This build's version line and copyright line.
    static QString version();
    static std::optional<QString> copyright();

    // "Check for Updates": Ostrel is updated by the system's package
    // manager, so the command says so; it downloads and runs nothing.
    static void checkForUpdates(QWidget* parent);
    static QString updatesMessage();
};

} // namespace ostrel
