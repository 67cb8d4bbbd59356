/*
 * Paints the preview card: a rounded panel, the still cropped to a rounded area, then the elided
 * name and the edited text. The constructor fixes the edited text once and requests the still,
 * whose arrival triggers a repaint. sizeHint() and paintEvent() add up the same rows separately,
 * so a change to one needs the same change in the other.
 */
#include "app/TabPreviewCard.h"

#include "app/EditedText.h"
#include "app/MovieStill.h"
#include "app/ShellColors.h"
#include "storage/ProjectSaver.h"
#include "uikit/TextLook.h"

#include <QPainter>
#include <QPainterPath>

namespace ostrel {
namespace {

constexpr int inset = 10;
constexpr int cardWidth = 228;
constexpr QSize stillSize(208, 117);

} // namespace

TabPreviewCard::TabPreviewCard(const Recording& recording, QWidget* parent)
    : QWidget(parent)
    , recording_(recording)
    , edited_(EditedText::forRecording(recording, QDateTime::currentDateTime()))
{
    setAttribute(Qt::WA_TranslucentBackground);
    MovieStill::request(recording.moviePath, stillPixels, this, [this](const QImage& image) {
        thumbnail_ = image;
        update();
    });
}

QSize TabPreviewCard::sizeHint() const
{
    // 10 + 117 + 9 + 16 + 2 + 14 + 2 + 10 = 180, so the card is 228 by 180.
    return {cardWidth, inset + stillSize.height() + 9 + 16 + 2 + 14 + 2 + inset};
}

void TabPreviewCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half pixel keeps the 1 px outline whole inside the widget.
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(QColor(255, 255, 255, qRound(0.1 * 255)), 1));
    painter.setBrush(QColor(30, 30, 30));
    painter.drawRoundedRect(card, 14, 14);

    const QRect still(QPoint(inset, inset), stillSize);
    QPainterPath clip;
    clip.addRoundedRect(still, 8, 8);
    painter.setPen(Qt::NoPen);
    painter.fillPath(clip, shell::controlFill());
    if (!thumbnail_.isNull()) {
        painter.save();
        painter.setClipPath(clip);
        // Fill the area, cropping what does not fit.
        const QSize scaled = thumbnail_.size().scaled(still.size(), Qt::KeepAspectRatioByExpanding);
        // A 640 by 400 still scales to 208 by 130; centred on the 117 px area, it loses 7 rows
        // above and 6 below to the clip.
        const QRect target(still.center() - QPoint(scaled.width() / 2, scaled.height() / 2), scaled);
        painter.drawImage(target, thumbnail_);
        painter.restore();
    }

    const QFont nameFont = sizedFont(font(), 12, QFont::Medium);
    painter.setFont(nameFont);
    painter.setPen(shell::primaryText());
    const int textLeft = inset + 2;
    const int textWidth = width() - 2 * inset - 4;
    // QRect::bottom() is the last row inside, here 126, hence the + 1; the name starts at 136 and
    // the edited text at 154.
    int y = still.bottom() + 1 + 9;
    const QString name =
        QFontMetrics(nameFont).elidedText(ProjectSaver::displayName(recording_), Qt::ElideMiddle, textWidth);
    painter.drawText(QRect(textLeft, y, textWidth, 16), Qt::AlignLeft | Qt::AlignVCenter, name);
    y += 16 + 2;
    painter.setFont(sizedFont(font(), 11));
    painter.setPen(shell::secondaryText());
    painter.drawText(QRect(textLeft, y, textWidth, 14), Qt::AlignLeft | Qt::AlignVCenter, edited_);
}

} // namespace ostrel

#include "moc_TabPreviewCard.cpp"
