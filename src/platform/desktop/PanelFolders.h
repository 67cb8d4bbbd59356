#pragma once
// Where an open or save panel starts: the folder the user last chose in that
// kind of panel, else the desktop's own folder for such files (XDG), so that
// a panel never opens in the program's working directory. Main thread only.

#include <QStandardPaths>
#include <QString>

namespace ostrel {

class PanelFolders {
public:
    PanelFolders() = delete;

    // The first existing folder of: `preferred` (when given), the one stored
    // under `key`, the XDG folder `location`, the home folder.
    static QString start(const QString& key, QStandardPaths::StandardLocation location,
                         const QString& preferred = {});
    // Stores the folder that holds `chosenPath` under `key`.
    static void remember(const QString& key, const QString& chosenPath);
};

} // namespace ostrel
