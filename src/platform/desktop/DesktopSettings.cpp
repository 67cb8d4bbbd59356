/*
 * Picks a settings program and page by desktop name, finds the program on the PATH and starts it
 * detached, so it can outlive this application.
 */
#include "platform/desktop/DesktopSettings.h"

#include <QProcess>
#include <QStandardPaths>

namespace ostrel {

std::optional<DesktopSettings::Command> DesktopSettings::command(Page page, const QString& currentDesktop)
{
    // Whole names are compared, in upper case: "ubuntu:GNOME" becomes UBUNTU and GNOME, and the
    // second one matches.
    const QStringList names = currentDesktop.toUpper().split(QLatin1Char(':'), Qt::SkipEmptyParts);
    if (names.contains(QStringLiteral("GNOME")) || names.contains(QStringLiteral("UNITY")))
        return Command{QStringLiteral("gnome-control-center"),
                       {page == Page::Camera ? QStringLiteral("camera") : QStringLiteral("sound")}};
    // KDE's settings have a sound page but nothing that governs a camera.
    if (names.contains(QStringLiteral("KDE")) && page == Page::Sound)
        return Command{QStringLiteral("systemsettings"), {QStringLiteral("kcm_pulseaudio")}};
    return std::nullopt;
}

bool DesktopSettings::open(Page page)
{
    const std::optional<Command> chosen = command(page, qEnvironmentVariable("XDG_CURRENT_DESKTOP"));
    if (!chosen)
        return false;
    const QString program = QStandardPaths::findExecutable(chosen->program);
    // True means that the process started, not that the page was shown.
    return !program.isEmpty() && QProcess::startDetached(program, chosen->arguments);
}

} // namespace ostrel
