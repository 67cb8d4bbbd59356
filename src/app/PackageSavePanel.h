#pragma once
// The save panel for a project package. A package is a folder on disk, but
// the user sees it as one file: a typed or selected name of an existing
// package is chosen as the destination (the saver then asks before
// replacing it) instead of being opened as a folder, and double-clicking a
// package puts its name in the name field. Always the application's own
// panel, so that this holds on every desktop. Main thread only.

#include <QFileDialog>

namespace ostrel {

class PackageSavePanel : public QFileDialog {
    Q_OBJECT
public:
    PackageSavePanel(QWidget* parent, const QString& suggestedName, const QString& folder);

    // The chosen destination once accepted; empty otherwise.
    QString chosenPath() const { return chosen_; }

    void accept() override;

private:
    QString chosen_;
};

} // namespace ostrel
