#include "chrome/ExportDelivery.h"

#include "chrome/FileReveal.h"
#include "uikit/QuestionBox.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

namespace ostrel {
namespace {

QString filterFor(ExportContainer container)
{
    switch (container) {
    case ExportContainer::Mp4:
        return QStringLiteral("MPEG-4 movie (*.mp4)");
    case ExportContainer::Mov:
        return QStringLiteral("QuickTime movie (*.mov)");
    case ExportContainer::Gif:
        return QStringLiteral("GIF image (*.gif)");
    }
    return {};
}

bool confirmReplace(QWidget* parent, const QString& path)
{
    const QFileInfo file(path);
    QuestionBox box(parent,
                    QStringLiteral("\u201C%1\u201D already exists. Do you want to replace it?").arg(file.fileName()),
                    QStringLiteral("A file with the same name already exists in \u201C%1\u201D. Replacing it "
                                   "overwrites its contents.")
                        .arg(file.absoluteDir().dirName()));
    box.addAnswer(QStringLiteral("Cancel"), QuestionBox::Answer::Cancel);
    box.addAnswer(QStringLiteral("Replace"), QuestionBox::Answer::Destructive);
    return box.ask() == 1;
}

} // namespace

std::optional<QString> DesktopExportDelivery::chooseTarget(QWidget* parent, const QString& suggestedName,
                                                           const QString& folder, ExportContainer container)
{
    QFileDialog dialog(parent, QStringLiteral("Export"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(filterFor(container));
    // The file is written in the chosen format whatever the typed name says;
    // the suffix only fills in a name typed without one.
    dialog.setDefaultSuffix(ExportChoices::rawValue(container));
    if (!folder.isEmpty())
        dialog.setDirectory(folder);
    dialog.selectFile(folder.isEmpty() ? suggestedName : QDir(folder).filePath(suggestedName));
    // The file written is the typed name with the format's suffix: that is
    // the one to ask about, in a question box like every other.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    while (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
        const QString path = ExportChoices::withSuffix(dialog.selectedFiles().constFirst(), container);
        if (!QFileInfo::exists(path) || confirmReplace(parent, path))
            return path;
        // "Cancel" goes back to the panel, the name still in it.
        dialog.selectFile(QFileInfo(path).fileName());
    }
    return std::nullopt;
}

void DesktopExportDelivery::reveal(const QString& path)
{
    // Said over the "Exported" toast it replaces, so it says that too.
    FileReveal::show(path, QStringLiteral("Exported %1 \u2014 no file manager to show it in")
                               .arg(QFileInfo(path).fileName()));
}

bool DesktopExportDelivery::copyFile(const QString& path)
{
    QClipboard* clipboard = QApplication::clipboard();
    if (!clipboard)
        return false;
    const QUrl url = QUrl::fromLocalFile(path);
    auto* data = new QMimeData;
    data->setUrls({url});
    // File managers of GNOME's lineage paste files from this form.
    data->setData(QStringLiteral("x-special/gnome-copied-files"),
                  QByteArrayLiteral("copy\n") + url.toEncoded());
    clipboard->setMimeData(data);
    return clipboard->mimeData() != nullptr;
}

} // namespace ostrel
