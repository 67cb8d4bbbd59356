#pragma once
// The save flows' questions as modal message boxes and the save panel as a
// file dialog, for the running application.

#include "storage/SaveDialogs.h"

#include <QPointer>

class QMessageBox;

namespace ostrel {

class WidgetSaveDialogs : public SaveDialogs {
public:
    int ask(const Question& question) override;
    void withdraw() override;
    void tell(const QString& message, const QString& informative) override;
    std::optional<QString> choosePackagePath(const QString& suggestedName, const QString& folder) override;

    // The open panel for one project package; none when cancelled. A folder
    // chosen inside a package stands for the package.
    static std::optional<QString> chooseProjectPackage();
    // The open panel for preset files.
    static QStringList choosePresetFiles();

private:
    QPointer<QMessageBox> asking_; // the innermost open question
};

} // namespace ostrel
