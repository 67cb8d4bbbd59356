#pragma once
// The open panel for a project package. A package is a folder on disk, but
// the user sees it as one file: double-clicking a package, or Open with one
// selected, opens it instead of showing its insides. Always the
// application's own panel, so that this holds on every desktop. Main thread
// only.

#include <QFileDialog>

namespace ostrel {

class PackageOpenPanel : public QFileDialog {
    Q_OBJECT
public:
    PackageOpenPanel(QWidget* parent, const QString& folder);

    // The chosen package once accepted; empty otherwise.
    QString chosenPath() const { return chosen_; }

    void accept() override;

    // Whether `info` is a project package: a folder named *.ostrel.
    static bool isPackage(const QFileInfo& info);

private:
    // Accepts with the package `path` is in or is, if any.
    bool choosePackageOf(const QString& path);

    QString chosen_;
};

} // namespace ostrel
