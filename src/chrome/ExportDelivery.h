#pragma once
// Where an export comes from and goes to on the desktop: the save panel that
// picks the file, the file manager that shows the result, and the clipboard
// that takes a copied export. DesktopExportDelivery is the real one; tests
// put a scripted one in its place. Main thread only.

#include "chrome/ExportChoices.h"

#include <QString>

#include <optional>

class QWidget;

namespace ostrel {

class ExportDelivery {
public:
    virtual ~ExportDelivery() = default;
    // The file to write, or none when the user cancelled. `folder` may be
    // empty (no folder proposed).
    virtual std::optional<QString> chooseTarget(QWidget* parent, const QString& suggestedName, const QString& folder,
                                                ExportContainer container) = 0;
    // Shows the exported file; where nothing can, a toast says so together
    // with the export's success.
    virtual void reveal(const QString& path) = 0;
    // Puts the file on the clipboard for pasting into a file manager or a
    // chat; false when the clipboard refused it.
    virtual bool copyFile(const QString& path) = 0;
};

class DesktopExportDelivery : public ExportDelivery {
public:
    std::optional<QString> chooseTarget(QWidget* parent, const QString& suggestedName, const QString& folder,
                                        ExportContainer container) override;
    void reveal(const QString& path) override;
    bool copyFile(const QString& path) override;
};

} // namespace ostrel
