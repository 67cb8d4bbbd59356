#include "app/WidgetSaveDialogs.h"

#include "app/PackageOpenPanel.h"
#include "app/PackageSavePanel.h"
#include "platform/desktop/PanelFolders.h"
#include "storage/ProjectPackage.h"
#include "storage/ProjectSaver.h"
#include "uikit/QuestionBox.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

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
    QuestionBox box(dialogParent(), question.message, question.informative);
    // The first button is the default; Escape answers the question's own
    // choice, else a "Cancel" button wherever it stands.
    for (int i = 0; i < question.buttons.size(); ++i) {
        const QString& text = question.buttons.at(i);
        const bool escapes =
            question.escapeButton >= 0 ? i == question.escapeButton : text == QStringLiteral("Cancel");
        box.addAnswer(text, escapes ? QuestionBox::Answer::Cancel
                          : i == 0  ? QuestionBox::Answer::Default
                                    : QuestionBox::Answer::Destructive);
    }
    // A question about a recording leaves its capture bar's clock in view.
    if (question.keepClearOf)
        box.keepClearOf(*question.keepClearOf);
    const QPointer<QMessageBox> outer = asking_;
    asking_ = &box;
    const int answer = box.ask();
    asking_ = outer;
    return answer;
}

void WidgetSaveDialogs::withdraw()
{
    if (asking_)
        asking_->reject();
}

void WidgetSaveDialogs::tell(const QString& message, const QString& informative)
{
    QuestionBox box(dialogParent(), message, informative);
    box.addAnswer(QStringLiteral("OK"), QuestionBox::Answer::Default);
    box.ask();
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
    PackageOpenPanel panel(dialogParent(), ProjectSaver::panelFolder({}));
    if (panel.exec() != QDialog::Accepted || panel.chosenPath().isEmpty())
        return std::nullopt;
    const QString chosen = panel.chosenPath();
    if (PackageOpenPanel::isPackage(QFileInfo(chosen))) {
        PanelFolders::remember(ProjectSaver::panelFolderKey, chosen);
        return chosen;
    }
    QuestionBox box(dialogParent(), QStringLiteral("\u201C%1\u201D is not an Ostrel project.").arg(QFileInfo(chosen).fileName()),
                    QStringLiteral("Projects are folders whose names end in .ostrel."));
    box.addAnswer(QStringLiteral("OK"), QuestionBox::Answer::Default);
    box.ask();
    return std::nullopt;
}

QStringList WidgetSaveDialogs::choosePresetFiles()
{
    return QFileDialog::getOpenFileNames(dialogParent(), QStringLiteral("Import Preset"), QString(),
                                         QStringLiteral("Ostrel presets (*.ostrelpreset)"));
}

} // namespace ostrel
