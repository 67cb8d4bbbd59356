#pragma once
// One category of the settings window's sidebar: the category's symbol in a
// small rounded square (accent when selected), its title, and a rounded
// background that shows the selection and, fainter, the pointer over it.
// Pressing it reports clicked(). Main thread only.

#include <QAbstractButton>

namespace ostrel {

class FHover;

class SettingsSidebarRow : public QAbstractButton {
    Q_OBJECT
public:
    SettingsSidebarRow(const QString& title, const QString& symbol, QWidget* parent = nullptr);

    const QString& symbol() const { return symbol_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString symbol_;
    FHover* hover_;
};

} // namespace ostrel
