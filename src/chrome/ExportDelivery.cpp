#include "chrome/ExportDelivery.h"

#include "chrome/FileReveal.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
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
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

void DesktopExportDelivery::reveal(const QString& path)
{
    FileReveal::show(path, QStringLiteral("No file manager to show the export in"));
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
