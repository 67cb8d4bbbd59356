#include "app/PackageSavePanel.h"

#include "app/PackageOpenPanel.h"

#include <QDir>
#include <QFileInfo>

namespace ostrel {
namespace {

bool isPackage(const QFileInfo& info) { return PackageOpenPanel::isPackage(info); }

} // namespace

PackageSavePanel::PackageSavePanel(QWidget* parent, const QString& suggestedName, const QString& folder)
    : QFileDialog(parent, QStringLiteral("Save Project"))
{
    setObjectName("packageSavePanel");
    setOption(QFileDialog::DontUseNativeDialog);
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
    setNameFilter(QStringLiteral("Ostrel projects (*.%1)").arg(ProjectPackage::extension));
    // The saver asks before replacing, once the extension is added to the
    // typed name (a dialog's own check would miss "Demo" for Demo.ostrel).
    setOption(QFileDialog::DontConfirmOverwrite);
    if (!folder.isEmpty())
        setDirectory(folder);
    selectFile(suggestedName);
    // Opening a package would show its insides: stay beside it, its name chosen.
    connect(this, &QFileDialog::directoryEntered, this, [this](const QString& entered) {
        const QFileInfo info(entered);
        if (!isPackage(info))
            return;
        setDirectory(info.absolutePath());
        selectFile(info.fileName());
    });
}

void PackageSavePanel::accept()
{
    const QStringList files = selectedFiles();
    if (!files.isEmpty()) {
        const QFileInfo info(files.constFirst());
        if (isPackage(info)) {
            chosen_ = QDir::cleanPath(info.absoluteFilePath());
            QDialog::accept();
            return;
        }
    }
    QFileDialog::accept();
    if (result() == QDialog::Accepted && !selectedFiles().isEmpty())
        chosen_ = selectedFiles().constFirst();
}

} // namespace ostrel

#include "moc_PackageSavePanel.cpp"
