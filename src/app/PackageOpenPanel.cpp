/*
 * A folder dialog that ends with the package itself when the picked folder is one or lies inside
 * one. Entering a package and pressing Open both lead to choosePackageOf(), which records the path
 * before closing the dialog. Other folders take the toolkit's normal route in accept().
 */
#include "app/PackageOpenPanel.h"

#include "storage/ProjectPackage.h"

#include <QDir>
#include <QFileInfo>

namespace ostrel {

PackageOpenPanel::PackageOpenPanel(QWidget* parent, const QString& folder)
    : QFileDialog(parent, QStringLiteral("Open Project"))
{
    setObjectName("packageOpenPanel");
    setOption(QFileDialog::DontUseNativeDialog);
    setAcceptMode(QFileDialog::AcceptOpen);
    setFileMode(QFileDialog::Directory);
    setOption(QFileDialog::ShowDirsOnly);
    setLabelText(QFileDialog::Accept, QStringLiteral("Open"));
    if (!folder.isEmpty())
        setDirectory(folder);
    // Entering a package (a double-click) opens it.
    connect(this, &QFileDialog::directoryEntered, this, [this](const QString& entered) {
        if (isPackage(QFileInfo(entered)))
            choosePackageOf(entered);
    });
}

bool PackageOpenPanel::isPackage(const QFileInfo& info)
{
    // The suffix is what follows the last dot, so Demo.v2.ostrel passes; a plain file of that name
    // does not.
    return info.isDir() && info.suffix() == ProjectPackage::extension;
}

bool PackageOpenPanel::choosePackageOf(const QString& path)
{
    // A folder chosen inside a package stands for the package itself.
    QDir dir(path);
    // Climbs from the path itself: /a/Demo.ostrel/media gives /a/Demo.ostrel. At the root cdUp()
    // fails and ends the loop.
    do {
        if (isPackage(QFileInfo(dir.path()))) {
            chosen_ = QDir::cleanPath(dir.absolutePath());
            // Named explicitly because a plain accept() would call the override below, which leads
            // back here.
            QDialog::accept();
            return true;
        }
    } while (dir.cdUp());
    return false;
}

void PackageOpenPanel::accept()
{
    const QStringList files = selectedFiles();
    if (!files.isEmpty() && choosePackageOf(files.constFirst()))
        return;
    QFileDialog::accept();
    // The base class may leave the dialog open, so a path is recorded only once it was really
    // accepted.
    if (result() == QDialog::Accepted && !selectedFiles().isEmpty())
        chosen_ = QDir::cleanPath(selectedFiles().constFirst());
}

} // namespace ostrel

#include "moc_PackageOpenPanel.cpp"
