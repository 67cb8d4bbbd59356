#include "app/WidgetSaveDialogs.h"

#include "storage/ProjectPackage.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

namespace ostrel {

int WidgetSaveDialogs::ask(const Question& question)
{
    QMessageBox box(QApplication::activeWindow());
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
    box.exec();
    return static_cast<int>(buttons.indexOf(box.clickedButton()));
}

void WidgetSaveDialogs::tell(const QString& message, const QString& informative)
{
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(QStringLiteral("Ostrel"));
    box.setText(message);
    box.setInformativeText(informative);
    box.addButton(QMessageBox::Ok);
    box.exec();
}

std::optional<QString> WidgetSaveDialogs::choosePackagePath(const QString& suggestedName, const QString& folder)
{
    QFileDialog dialog(QApplication::activeWindow(), QStringLiteral("Save Project"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QStringLiteral("Ostrel projects (*.%1)").arg(ProjectPackage::extension));
    // The saver asks before replacing, once the extension is added to the
    // typed name (a dialog's own check would miss "Demo" for Demo.ostrel).
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (!folder.isEmpty())
        dialog.setDirectory(folder);
    dialog.selectFile(suggestedName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().first();
}

std::optional<QString> WidgetSaveDialogs::chooseProjectPackage()
{
    QFileDialog dialog(QApplication::activeWindow(), QStringLiteral("Open Project"));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    // Walk up from a folder chosen inside a package to the package itself.
    QDir dir(dialog.selectedFiles().first());
    do {
        if (QFileInfo(dir.path()).suffix() == ProjectPackage::extension)
            return QDir::cleanPath(dir.absolutePath());
    } while (dir.cdUp());
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(QStringLiteral("Ostrel"));
    box.setText(QStringLiteral("\u201C%1\u201D is not an Ostrel project.")
                    .arg(QFileInfo(dialog.selectedFiles().first()).fileName()));
    box.setInformativeText(QStringLiteral("Projects are folders whose names end in .ostrel."));
    box.exec();
    return std::nullopt;
}

QStringList WidgetSaveDialogs::choosePresetFiles()
{
    return QFileDialog::getOpenFileNames(QApplication::activeWindow(), QStringLiteral("Import Preset"), QString(),
                                         QStringLiteral("Ostrel presets (*.ostrelpreset)"));
}

} // namespace ostrel
