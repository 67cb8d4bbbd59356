#include "app/WidgetSaveDialogs.h"

#include "app/PackageSavePanel.h"
#include "platform/desktop/PanelFolders.h"
#include "storage/ProjectPackage.h"
#include "storage/ProjectSaver.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

namespace ostrel {
namespace {

// What a modal dialog of these stands over: the active window, or when that
// is a sheet or dialog, the window it belongs to. A sheet may close and go
// while the dialog is open (an export that ends closes its sheet), and it
// would take a dialog it parents with it.
QWidget* dialogParent()
{
    QWidget* window = QApplication::activeWindow();
    while (window && window->parentWidget()
           && (window->windowType() == Qt::Dialog || window->windowType() == Qt::Sheet))
        window = window->parentWidget()->window();
    return window;
}

} // namespace

int WidgetSaveDialogs::ask(const Question& question)
{
    QMessageBox box(dialogParent());
    box.setWindowTitle(QStringLiteral("Ostrel"));
    box.setText(question.message);
    box.setInformativeText(question.informative);
    QList<QAbstractButton*> buttons;
    for (int i = 0; i < question.buttons.size(); ++i) {
        // Roles only place the buttons; the answer is read by position.
        const QMessageBox::ButtonRole role = i == 0 ? QMessageBox::AcceptRole
            : question.buttons.at(i) == QStringLiteral("Cancel") ? QMessageBox::RejectRole
                                                                 : QMessageBox::DestructiveRole;
        buttons.append(box.addButton(question.buttons.at(i), role));
    }
    if (!buttons.isEmpty())
        box.setDefaultButton(qobject_cast<QPushButton*>(buttons.first()));
    const QPointer<QMessageBox> outer = asking_;
    asking_ = &box;
    box.exec();
    asking_ = outer;
    return static_cast<int>(buttons.indexOf(box.clickedButton()));
}

void WidgetSaveDialogs::withdraw()
{
    if (asking_)
        asking_->reject();
}

void WidgetSaveDialogs::tell(const QString& message, const QString& informative)
{
    QMessageBox box(dialogParent());
    box.setWindowTitle(QStringLiteral("Ostrel"));
    box.setText(message);
    box.setInformativeText(informative);
    box.addButton(QMessageBox::Ok);
    box.exec();
}

std::optional<QString> WidgetSaveDialogs::choosePackagePath(const QString& suggestedName, const QString& folder)
{
    PackageSavePanel panel(dialogParent(), suggestedName, folder);
    if (panel.exec() != QDialog::Accepted || panel.chosenPath().isEmpty())
        return std::nullopt;
    return panel.chosenPath();
}

std::optional<QString> WidgetSaveDialogs::chooseProjectPackage()
{
    QFileDialog dialog(dialogParent(), QStringLiteral("Open Project"));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setDirectory(ProjectSaver::panelFolder({}));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    // Walk up from a folder chosen inside a package to the package itself.
    QDir dir(dialog.selectedFiles().first());
    do {
        if (QFileInfo(dir.path()).suffix() == ProjectPackage::extension) {
            const QString package = QDir::cleanPath(dir.absolutePath());
            PanelFolders::remember(ProjectSaver::panelFolderKey, package);
            return package;
        }
    } while (dir.cdUp());
    QMessageBox box(dialogParent());
    box.setWindowTitle(QStringLiteral("Ostrel"));
    box.setText(QStringLiteral("\u201C%1\u201D is not an Ostrel project.")
                    .arg(QFileInfo(dialog.selectedFiles().first()).fileName()));
    box.setInformativeText(QStringLiteral("Projects are folders whose names end in .ostrel."));
    box.exec();
    return std::nullopt;
}

QStringList WidgetSaveDialogs::choosePresetFiles()
{
    return QFileDialog::getOpenFileNames(dialogParent(), QStringLiteral("Import Preset"), QString(),
                                         QStringLiteral("Ostrel presets (*.ostrelpreset)"));
}

} // namespace ostrel
