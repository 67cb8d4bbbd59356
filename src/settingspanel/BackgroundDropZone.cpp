/*
 * Turns a click or a drag of files into one of two signals and paints the dashed target for them.
 * An accepted drag sets targeted_, and leaving or dropping clears it again; paintEvent combines
 * that flag with the hover state to pick its colours. The extension is tested only at the drop, so
 * a local file of another type still lights the zone but ends without a signal.
 */
#include "settingspanel/BackgroundDropZone.h"

#include "settingspanel/BackgroundImageChoice.h"
#include "uikit/FHover.h"
#include "uikit/IconSet.h"
#include "uikit/Theme.h"

#include <QDragEnterEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace ostrel {

namespace {

bool hasLocalFiles(const QMimeData* data)
{
    if (!data || !data->hasUrls())
        return false;
    // The first URL alone decides: a web link followed by a file is refused, a file followed by a
    // web link is accepted.
    const QList<QUrl> urls = data->urls();
    return !urls.isEmpty() && urls.first().isLocalFile();
}

} // namespace

BackgroundDropZone::BackgroundDropZone(QWidget* parent)
    : QWidget(parent)
    , hover_(new FHover(this))
{
    setFixedHeight(84);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAcceptDrops(true);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(QStringLiteral("Drop an image, or click to choose"));
}

void BackgroundDropZone::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in on each side keeps the full width of the 1-pixel border inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(box, 9, 9);
    QColor chip = Theme::fieldFill();
    chip.setAlphaF(0.5f);
    painter.fillPath(shape, chip);
    const bool lit = targeted_ || hover_->hovering();
    if (lit)
        painter.fillPath(shape, QColor(255, 255, 255, 10));

    QPen border(targeted_ ? Theme::accent() : Theme::separator(), 1);
    border.setDashPattern({4, 3});
    border.setMiterLimit(10);
    painter.setPen(border);
    painter.drawPath(shape);

    const QColor tint = lit ? Theme::primaryText() : Theme::secondaryText();
    const QFontMetrics metrics(Theme::label());
    // Icon 16, gap 6, then one line of text. With a line height of 16 the block is 38 high, starts
    // at (84 - 38) / 2 = 23 and puts the text at 45.
    const qreal contentHeight = 16 + 6 + metrics.height();
    const qreal top = (height() - contentHeight) / 2;
    IconSet::paint(painter, QRectF(width() / 2.0 - 8, top, 16, 16), QStringLiteral("photo"), tint);
    painter.setFont(Theme::label());
    painter.setPen(tint);
    painter.drawText(QRectF(0, top + 22, width(), metrics.height()), Qt::AlignCenter,
                     QStringLiteral("Drop an image, or click to choose"));
}

void BackgroundDropZone::mouseReleaseEvent(QMouseEvent* event)
{
    // Releasing outside the widget cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit picked();
}

void BackgroundDropZone::dragEnterEvent(QDragEnterEvent* event)
{
    if (!hasLocalFiles(event->mimeData()))
        return;
    event->acceptProposedAction();
    targeted_ = true;
    update();
}

void BackgroundDropZone::dragLeaveEvent(QDragLeaveEvent*)
{
    targeted_ = false;
    update();
}

void BackgroundDropZone::dropEvent(QDropEvent* event)
{
    // A drop is not followed by a leave event, so the highlight is cleared here, ahead of the
    // early returns.
    targeted_ = false;
    update();
    if (!hasLocalFiles(event->mimeData()))
        return;
    event->acceptProposedAction();
    const auto path = BackgroundImageChoice::droppedFile(event->mimeData()->urls());
    if (!path)
        return;
    // The model is changed after the drop has finished, not inside it.
    QMetaObject::invokeMethod(
        this, [this, file = *path] { emit imageDropped(file); }, Qt::QueuedConnection);
}

} // namespace ostrel

#include "moc_BackgroundDropZone.cpp"
