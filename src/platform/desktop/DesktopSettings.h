#pragma once
// The desktop's own settings program, opened at the page that governs a
// device: GNOME's and KDE's are known by name. The program is run directly
// with its arguments (never through a shell) and only when it is installed.
// Main thread.

#include <QString>
#include <QStringList>

#include <optional>

namespace ostrel {

class DesktopSettings {
public:
    enum class Page { Camera, Sound };

    struct Command {
        QString program;
        QStringList arguments;
        bool operator==(const Command&) const = default;
    };

    // What opens the page on a desktop named like XDG_CURRENT_DESKTOP
    // ("ubuntu:GNOME", "KDE"); none where no settings page is known.
    static std::optional<Command> command(Page page, const QString& currentDesktop);
    // Starts the command for this session's desktop; false when there is
    // none, the program is not installed or did not start.
    static bool open(Page page);
};

} // namespace ostrel
