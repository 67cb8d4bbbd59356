/*
 * Draws and edits two independent anchor choices in coordinates measured from the widget's centre.
 * A released left click is turned into an offset from that centre, matched against the target
 * rectangles, and the axis the target carries is stored, repainted and announced. The bar offsets
 * are worked out alike in targets, sizeHint and paintEvent, so a change to one must be made in all
 * three, or clicks and drawing drift apart.
 */
#include "uikit/FAnchorPicker.h"

#include "uikit/Theme.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace ostrel {

namespace {

QRectF centred(qreal x, qreal y, qreal w, qreal h)
{
    return {x - w / 2, y - h / 2, w, h};
}

QColor ink(qreal opacity)
{
    return Theme::isDark() ? QColor::fromRgbF(1, 1, 1, float(opacity)) : QColor::fromRgbF(0, 0, 0, float(opacity));
}

} // namespace

FAnchorPicker::FAnchorPicker(HorizontalAnchor h, VerticalAnchor v, qreal boxW, qreal boxH, qreal len, QWidget* parent)
    : QWidget(parent)
    , h_(h)
    , v_(v)
    , boxW_(boxW)
    , boxH_(boxH)
    , len_(len)
{
    // The size depends on the box and bar lengths, which are set by now and stay fixed for the
    // widget's life.
    setFixedSize(sizeHint());
}

void FAnchorPicker::setAnchors(HorizontalAnchor h, VerticalAnchor v)
{
    h_ = h;
    v_ = v;
    update();
}

std::vector<FAnchorPicker::Target> FAnchorPicker::targets(qreal boxW, qreal boxH, qreal len)
{
    // Half the box, a gap of 6 and half a bar: a box 60 wide with bars of 20 puts the side bars at
    // 46 from the centre, and the left target spans -58 to -34.
    const qreal ox = boxW / 2 + 6 + len / 2;
    const qreal oy = boxH / 2 + 6 + len / 2;
    return {
        {centred(-ox, 0, 24, 26), HorizontalAnchor::Left, std::nullopt},
        {centred(ox, 0, 24, 26), HorizontalAnchor::Right, std::nullopt},
        {centred(0, -oy, 26, 24), std::nullopt, VerticalAnchor::Top},
        {centred(0, oy, 26, 24), std::nullopt, VerticalAnchor::Bottom},
        {centred(0, 0, 30, 9), HorizontalAnchor::Center, std::nullopt},
        {centred(0, 0, 9, 30), std::nullopt, VerticalAnchor::Center},
    };
}

std::optional<FAnchorPicker::Target> FAnchorPicker::hit(const std::vector<Target>& targets, const QPointF& offset)
{
    // Searched from the back because later targets lie on top: where the two middle ones cross,
    // the vertical anchor wins.
    for (auto it = targets.rbegin(); it != targets.rend(); ++it)
        if (it->rect.contains(offset))
            return *it;
    return std::nullopt;
}

QSize FAnchorPicker::sizeHint() const
{
    // Everything is centred; the frame is 150 × 100 unless the outer bars
    // or targets reach further.
    qreal halfW = 75;
    qreal halfH = 50;
    const qreal ox = boxW_ / 2 + 6 + len_ / 2;
    const qreal oy = boxH_ / 2 + 6 + len_ / 2;
    // The side needs room for half a target (12) or half a bar, whichever is more. A box 100 wide
    // with bars of 30 gives 71 + 15 = 86, so the width is 172 instead of 150.
    halfW = std::max({halfW, ox + std::max<qreal>(12, len_ / 2), boxW_ / 2});
    halfH = std::max({halfH, oy + std::max<qreal>(12, len_ / 2), boxH_ / 2});
    return {int(std::ceil(2 * halfW)), int(std::ceil(2 * halfH))};
}

void FAnchorPicker::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(width() / 2.0, height() / 2.0);

    QPainterPath outline;
    // Inset by half the pen width, so that the 1 px line stays inside the box.
    outline.addRoundedRect(centred(0, 0, boxW_, boxH_).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    painter.setPen(QPen(ink(0.25), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(outline);

    const auto bar = [&](const QPointF& centre, bool horizontal, bool active) {
        const qreal thickness = active ? 3 : 1;
        const QRectF rect = horizontal ? centred(centre.x(), centre.y(), len_, thickness)
                                       : centred(centre.x(), centre.y(), thickness, len_);
        QPainterPath capsule;
        capsule.addRoundedRect(rect, thickness / 2, thickness / 2);
        painter.fillPath(capsule, active ? Theme::accent() : ink(0.45));
    };
    const qreal ox = boxW_ / 2 + 6 + len_ / 2;
    const qreal oy = boxH_ / 2 + 6 + len_ / 2;
    // Horizontal bars under vertical ones, as the targets are stacked.
    struct Bar {
        QPointF centre;
        bool horizontal;
        bool active;
    };
    const Bar bars[] = {
        {{-ox, 0}, true, h_ == HorizontalAnchor::Left},  {{0, 0}, true, h_ == HorizontalAnchor::Center},
        {{ox, 0}, true, h_ == HorizontalAnchor::Right},  {{0, -oy}, false, v_ == VerticalAnchor::Top},
        {{0, 0}, false, v_ == VerticalAnchor::Center},  {{0, oy}, false, v_ == VerticalAnchor::Bottom},
    };
    for (const Bar& b : bars)
        bar(b.centre, b.horizontal, b.active);
}

void FAnchorPicker::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPointF offset = event->position() - QPointF(width() / 2.0, height() / 2.0);
    const std::optional<Target> target = hit(targets(boxW_, boxH_, len_), offset);
    if (!target)
        return;
    // Each target sets just one axis, so one of these two blocks runs. The signal is sent even if
    // that anchor was already chosen.
    if (target->h) {
        h_ = *target->h;
        update();
        emit horizontalEdited(h_);
    }
    if (target->v) {
        v_ = *target->v;
        update();
        emit verticalEdited(v_);
    }
}

} // namespace ostrel

#include "moc_FAnchorPicker.cpp"
