/*
 * Clamps the progress it is given and paints it as an accent-coloured pill over a full-width
 * track, repainting after each setProgress call.
 */
#include "chrome/ExportProgressBar.h"

#include "uikit/Theme.h"

#include <QPainter>

#include <algorithm>

namespace ostrel {

ExportProgressBar::ExportProgressBar(QWidget* parent)
    : QWidget(parent)
{
    setFixedHeight(6);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ExportProgressBar::setProgress(double progress)
{
    progress_ = std::clamp(progress, 0.0, 1.0);
    update();
}

void ExportProgressBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF track = rect();
    const qreal radius = track.height() / 2;
    painter.setBrush(Theme::fieldFill());
    painter.drawRoundedRect(track, radius, radius);
    if (progress_ > 0) {
        QRectF fill = track;
        // At least as wide as the bar is high, so a small value still shows as a full dot: 200
        // wide at 0.01 gives 6 instead of 2.
        fill.setWidth(std::max(track.height(), track.width() * progress_));
        painter.setBrush(Theme::accent());
        painter.drawRoundedRect(fill, radius, radius);
    }
}

} // namespace ostrel

#include "moc_ExportProgressBar.cpp"
