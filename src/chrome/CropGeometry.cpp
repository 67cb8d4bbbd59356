/*
 * Computes crop rectangles in video pixels and maps them to and from a canvas. Drags that resize
 * go through constrain() and typed values through withSize() or withPosition(); these end in
 * clampRect(), which applies the size limits, the locked ratio and the bounds. The ratio is the
 * only state that changes after construction, so whoever locks it changes the result of every
 * later clamp. The canvas mapping rests on fit() and scale(), which displayRect() and toVideo()
 * use in opposite directions.
 */
#include "chrome/CropGeometry.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <utility>

namespace ostrel {
namespace {

QString wholeText(double value)
{
    return QString::number(static_cast<long long>(std::llround(value)));
}

const std::array<std::pair<double, const char*>, 5> aspectPresets{{
    {16.0 / 9.0, "16:9"},
    {4.0 / 3.0, "4:3"},
    {1.0, "1:1"},
    {0.75, "3:4"},
    {0.5625, "9:16"},
}};

} // namespace

CropGeometry::CropGeometry(QSizeF videoSize, QRectF cropBounds)
    : videoSize_(videoSize)
    , bounds_(cropBounds.width() > 0 ? cropBounds : QRectF(QPointF(0, 0), videoSize))
{
}

QRectF CropGeometry::clampRect(const QRectF& rect) const
{
    // The bounds are applied last and so win over minSide when they are the smaller of the two.
    double w = std::min(std::max(rect.width(), minSide), bounds_.width());
    double h = std::min(std::max(rect.height(), minSide), bounds_.height());
    if (aspect_) {
        // Only the side that is too long gets shorter, so the size stays within the bounds: 800 x
        // 800 at 16:9 becomes 800 x 450. The shorter side may end up below minSide.
        if (w / h > *aspect_)
            w = *aspect_ * h;
        else
            h = w / *aspect_;
    }
    // The width is already no larger than the bounds, so both limits can hold: with bounds 0 to
    // 1920, a rectangle 800 wide at x = 1900 moves to 1120.
    const double x = std::min(bounds_.right() - w, std::max(rect.left(), bounds_.left()));
    const double y = std::min(bounds_.bottom() - h, std::max(rect.top(), bounds_.top()));
    return {x, y, w, h};
}

// First sizes the rectangle, then pins it to the anchor. With a ratio, a side edge lets the width
// lead and centres the height on the anchor, a top or bottom edge does the reverse, and at a
// corner the width leads.
QRectF CropGeometry::constrain(const QRectF& raw, int cx, int cy, const QRectF& anchor) const
{
    double x = raw.x();
    double y = raw.y();
    double w = std::max(raw.width(), minSide);
    double h = std::max(raw.height(), minSide);
    if (aspect_) {
        const double a = *aspect_;
        if (cx != 0 && cy == 0) {
            h = w / a;
            y = anchor.center().y() - h / 2;
        } else if (cx == 0 && cy != 0) {
            w = a * h;
            x = anchor.center().x() - w / 2;
        } else {
            h = w / a;
            if (cy == -1)
                y = anchor.bottom() - h;
        }
    }
    // Stops the dragged side minSide short of the opposite one. For an anchor from x = 100 to 500
    // whose left edge is dragged by 350, x goes from 450 back to 400.
    if (cx == -1)
        x = std::min(x, anchor.right() - minSide);
    else if (cx == 1)
        x = anchor.left();
    if (cy == -1)
        y = std::min(y, anchor.bottom() - minSide);
    else if (cy == 1)
        y = anchor.top();
    // Recomputed from the limited x so that the right side keeps the anchor's place; in the
    // example above, 500 - 400 = 100.
    if (cx == -1)
        w = anchor.right() - x;
    if (cy == -1 && !aspect_)
        h = anchor.bottom() - y;
    return clampRect({x, y, w, h});
}

std::optional<CropZone> CropGeometry::zone(QPointF p, const QRectF& r, double gripScale)
{
    // The grip stays 16 canvas points at any zoom: at a scale of 0.5 it is 32 video pixels. The
    // lower limit avoids a division by zero.
    const double g = 16.0 / std::max(gripScale, 1e-9);
    int cx = 0;
    int cy = 0;
    // Left is tested before right, and top before bottom, so where the grips of a small crop
    // overlap the left or top one wins.
    if (std::abs(p.x() - r.left()) < g)
        cx = -1;
    else if (std::abs(p.x() - r.right()) < g)
        cx = 1;
    if (std::abs(p.y() - r.top()) < g) {
        cy = -1;
    } else {
        if (std::abs(p.y() - r.bottom()) < g)
            cy = 1;
        // The test above looks at x alone, so a point level with a side but far above or below the
        // crop is dropped here.
        if (cx != 0 && cy == 0 && !(r.top() - g <= p.y() && p.y() <= r.bottom() + g))
            cx = 0;
    }
    if (cy != 0 && cx == 0 && !(r.left() - g <= p.x() && p.x() <= r.right() + g))
        cy = 0;
    if (cx != 0 || cy != 0)
        return CropZone{cx, cy, false};
    const QRectF grown = r.adjusted(-g, -g, g, g);
    if (p.x() >= grown.left() && p.x() < grown.right() && p.y() >= grown.top() && p.y() < grown.bottom())
        return CropZone{0, 0, true};
    return std::nullopt;
}

QRectF CropGeometry::dragged(const CropDrag& drag, QPointF translation) const
{
    const QRectF& s = drag.start;
    const double dx = translation.x();
    const double dy = translation.y();
    // A move limits the position only and bypasses clampRect(), so the crop keeps its size even at
    // the bounds.
    if (drag.zone.isMove) {
        const double x = std::min(bounds_.right() - s.width(), std::max(s.x() + dx, bounds_.left()));
        const double y = std::min(bounds_.bottom() - s.height(), std::max(s.y() + dy, bounds_.top()));
        return {x, y, s.width(), s.height()};
    }
    const int cx = drag.zone.cx;
    const int cy = drag.zone.cy;
    const double x = cx == -1 ? s.x() + dx : s.x();
    // Dragging the left edge by 50 adds 50 to x and takes 50 from the width, which leaves the
    // right edge in place.
    const double w = cx == -1 ? s.width() - dx : cx == 1 ? s.width() + dx : s.width();
    const double y = cy == -1 ? s.y() + dy : s.y();
    const double h = cy == -1 ? s.height() - dy : cy == 1 ? s.height() + dy : s.height();
    return constrain({x, y, w, h}, cx, cy, s);
}

QRectF CropGeometry::withSize(const QRectF& crop, std::optional<double> width, std::optional<double> height) const
{
    QRectF r = crop;
    if (width)
        r.setWidth(*width);
    if (height)
        r.setHeight(*height);
    // If both sides are given, the width decides: 800 at 16:9 sets the height to 450.
    if (aspect_) {
        if (width)
            r.setHeight(*width / *aspect_);
        else if (height)
            r.setWidth(*aspect_ * *height);
    }
    return clampRect(r);
}

QRectF CropGeometry::withPosition(const QRectF& crop, std::optional<double> x, std::optional<double> y) const
{
    return clampRect({x ? bounds_.left() + *x : crop.x(), y ? bounds_.top() + *y : crop.y(), crop.width(),
                      crop.height()});
}

QRectF CropGeometry::applyAspect(const QRectF& crop, std::optional<double> aspect)
{
    // Stored before the clamp below, which reads it.
    aspect_ = aspect;
    if (!aspect)
        return crop;
    double w = crop.width();
    double h = w / *aspect;
    // For a crop of 800 x 300 and 16:9, the full width would need a height of 450, so the height
    // leads and the width becomes about 533.
    if (crop.height() < h) {
        h = crop.height();
        w = *aspect * h;
    }
    return clampRect({crop.center().x() - w / 2, crop.center().y() - h / 2, w, h});
}

QString CropGeometry::aspectLabel() const
{
    if (!aspect_)
        return QStringLiteral("Free");
    for (const auto& [ratio, label] : aspectPresets) {
        // The tolerance absorbs rounding in ratios such as 16 / 9, which have no exact binary
        // form.
        if (std::abs(ratio - *aspect_) < 0.001)
            return QString::fromLatin1(label);
    }
    return QStringLiteral("Custom");
}

CropGeometry::FieldTexts CropGeometry::fieldTexts(const QRectF& crop) const
{
    // Positions are shown relative to the bounds, the reverse of withPosition(): with bounds at 4,
    // a crop at x = 14 reads "10".
    return {wholeText(crop.width()), wholeText(crop.height()), wholeText(crop.x() - bounds_.left()),
            wholeText(crop.y() - bounds_.top())};
}

QRectF CropGeometry::fittedRect(QSizeF content, QSizeF container)
{
    // The replacement by 1 serves the division only; empty content still gives an empty rectangle
    // in the centre. Content of 1920 x 1080 in 960 x 960 gives k = 0.5 and a result of 960 x 540
    // at y = 210.
    const double w = content.width() > 1 ? content.width() : 1;
    const double h = content.height() > 1 ? content.height() : 1;
    const double k = std::min(container.width() / w, container.height() / h);
    return {(container.width() - content.width() * k) / 2, (container.height() - content.height() * k) / 2,
            content.width() * k, content.height() * k};
}

QRectF CropGeometry::fit(QSizeF canvas) const
{
    return fittedRect(bounds_.size(), canvas);
}

double CropGeometry::scale(QSizeF canvas) const
{
    return fit(canvas).width() / std::max(1.0, bounds_.width());
}

QRectF CropGeometry::displayRect(const QRectF& rect, QSizeF canvas) const
{
    const QRectF f = fit(canvas);
    const double s = scale(canvas);
    return {f.left() + (rect.left() - bounds_.left()) * s, f.top() + (rect.top() - bounds_.top()) * s,
            rect.width() * s, rect.height() * s};
}

QPointF CropGeometry::toVideo(QPointF p, QSizeF canvas) const
{
    const QRectF f = fit(canvas);
    const double s = std::max(scale(canvas), 1e-9);
    return {bounds_.left() + (p.x() - f.left()) / s, bounds_.top() + (p.y() - f.top()) / s};
}

QRectF CropGeometry::rectFromFractions(QSizeF v, double left, double top, double right, double bottom)
{
    // right and bottom are counted inwards from the far edges: with a width of 1000, left 0.1 and
    // right 0.2 give x = 100 and a width of 700.
    return {left * v.width(), top * v.height(), std::max(1.0, v.width() * (1 - left - right)),
            std::max(1.0, v.height() * (1 - top - bottom))};
}

CropGeometry::Fractions CropGeometry::fractionsFromRect(QSizeF v, const QRectF& r)
{
    const double w = std::max(1.0, v.width());
    const double h = std::max(1.0, v.height());
    // A rectangle reaching past the video would give negative fractions; they become 0.
    const auto positive = [](double value) { return value <= 0 ? 0.0 : value; };
    return {positive(r.left() / w), positive(r.top() / h), positive(1 - r.right() / w), positive(1 - r.bottom() / h)};
}

QRectF CropGeometry::boundsFor(QSizeF v, bool deviceRecording)
{
    if (deviceRecording)
        return {4, 4, std::max(1.0, v.width() - 8), std::max(1.0, v.height() - 8)};
    return {QPointF(0, 0), v};
}

std::optional<double> CropGeometry::parseField(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (begin < end && blank(text[begin]))
        ++begin;
    while (end > begin && blank(text[end - 1]))
        --end;
    const QByteArray bytes = text.mid(begin, end - begin).toUtf8();
    // strtod_l skips leading white space by itself, so kinds the trim leaves, such as a line
    // break, are turned away here.
    if (bytes.isEmpty() || bytes.front() == ' ' || std::isspace(static_cast<unsigned char>(bytes.front())))
        return std::nullopt;
    // The user's locale must not change what a period means.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    char* stop = nullptr;
    const double value = strtod_l(bytes.constData(), &stop, cLocale);
    // The number has to use up the whole text: "12px" and "12,5" stop early and give nothing. The
    // finite test drops "inf", "nan" and values that overflow.
    if (stop != bytes.constData() + bytes.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace ostrel
