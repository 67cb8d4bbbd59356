#pragma once
// One of the kit's line icons as a QIcon for places that draw icons
// themselves (menus): tinted when drawn with the application palette's text
// colour for its mode (highlighted text when active, dimmed when disabled),
// so it follows a palette set after the icon was made. Main thread only.

#include <QIconEngine>
#include <QString>

#include <utility>

namespace ostrel {

class PaletteTintedIcon : public QIconEngine {
public:
    explicit PaletteTintedIcon(QString symbol)
        : symbol_(std::move(symbol))
    {
    }
    static QIcon make(const QString& symbol);

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override;
    QIconEngine* clone() const override { return new PaletteTintedIcon(symbol_); }
    QString key() const override { return QStringLiteral("ostrelPaletteTinted"); }

private:
    QString symbol_;
};

} // namespace ostrel
