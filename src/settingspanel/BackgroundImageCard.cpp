/*
 * Shows a picture cropped to a rounded card, with a button on top that only reports the wish to
 * remove it. setPath decodes the file straight into thumbnail_, and paintEvent draws from that
 * image, so repaints never go back to the disk. The owner reacts to removeRequested; the card
 * itself keeps its path and picture until setPath is called again.
 */
#include "settingspanel/BackgroundImageCard.h"

#include "platform/heif/HeifImageFormat.h"
#include "uikit/IconSet.h"
#include "uikit/Theme.h"
#include "uikit/Tooltip.h"

#include <QAbstractButton>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>

namespace ostrel {

namespace {

// Paints its own disc and cross, and takes no focus, so a click leaves the keyboard focus where it
// was.
class CardRemoveButton : public QAbstractButton {
public:
    explicit CardRemoveButton(QWidget* parent)
        : QAbstractButton(parent)
    {
        setFixedSize(20, 20);
        setFocusPolicy(Qt::NoFocus);
        setAccessibleName(QStringLiteral("Remove background image"));
        tooltip(this, QStringLiteral("Remove background image"), std::nullopt, 0, 0.5);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 140));
        painter.drawEllipse(QRectF(rect()));
        IconSet::paint(painter, QRectF(6, 6, 8, 8), QStringLiteral("xmark"), Theme::primaryText());
    }
};

} // namespace

BackgroundImageCard::BackgroundImageCard(const QString& path, QWidget* parent)
    : QWidget(parent)
    , remove_(new CardRemoveButton(this))
{
    setFixedHeight(96);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(remove_, &QAbstractButton::clicked, this, &BackgroundImageCard::removeRequested);
    setPath(path);
}

void BackgroundImageCard::setPath(const QString& path)
{
    // Kept even if the read below fails: path() tells what was asked for, hasThumbnail() whether
    // it could be read.
    path_ = path;
    // No image chosen yet: nothing to read (and no warning from an empty
    // file name).
    if (path.isEmpty()) {
        thumbnail_ = QImage();
        update();
        return;
    }
    registerHeifImageFormat();
    QImageReader reader(path);
    // Applies the orientation stored in the file, so a photo taken sideways appears upright.
    reader.setAutoTransform(true);
    thumbnail_ = reader.read();
    update();
}

void BackgroundImageCard::resizeEvent(QResizeEvent*)
{
    // On a card 300 wide the button's left edge lands at 300 - 6 - 20 = 274.
    remove_->move(width() - 6 - remove_->width(), 6);
}

void BackgroundImageCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box(rect());
    QPainterPath shape;
    shape.addRoundedRect(box, 9, 9);
    if (thumbnail_.isNull()) {
        painter.fillPath(shape, Theme::fieldFill());
    } else {
        // Fill the card, keeping the picture's aspect.
        painter.setClipPath(shape);
        // Covers the whole card and lets one axis overflow: a 400 × 300 picture on a 300 × 96 card
        // is scaled to 300 × 225, and centring cuts 64.5 off the top and the bottom.
        const QSizeF scaled = QSizeF(thumbnail_.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
        const QRectF target(box.center() - QPointF(scaled.width() / 2, scaled.height() / 2), scaled);
        painter.drawImage(target, thumbnail_);
        painter.setClipping(false);
    }
    QColor border = Theme::separator();
    border.setAlphaF(0.6f);
    painter.setPen(QPen(border, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 9, 9);
}

} // namespace ostrel

#include "moc_BackgroundImageCard.cpp"
