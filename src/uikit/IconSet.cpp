#include "uikit/IconSet.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QLoggingCategory>
#include <QPainter>
#include <QPainterPath>
#include <QSet>
#include <QSvgRenderer>

#include <cmath>
#include <memory>

// The icons live in this static library's resources; the linker keeps them
// only when something names them.
static void registerUikitIcons()
{
    Q_INIT_RESOURCE(uikit_icons);
}

static void initUikitIcons()
{
    static const bool registered = (registerUikitIcons(), true);
    Q_UNUSED(registered);
}

namespace ostrel {

Q_LOGGING_CATEGORY(lcIcons, "ostrel.uikit.icons")

namespace {

const QString kFolder = QStringLiteral(":/uikit/icons/");

QSvgRenderer* renderer(const QString& name)
{
    static QHash<QString, std::shared_ptr<QSvgRenderer>> cache;
    static QSet<QString> missing;
    initUikitIcons();
    if (auto found = cache.constFind(name); found != cache.constEnd())
        return found->get();
    if (missing.contains(name))
        return nullptr;
    auto svg = std::make_shared<QSvgRenderer>(kFolder + name + QStringLiteral(".svg"));
    if (!svg->isValid()) {
        missing.insert(name);
        qCWarning(lcIcons) << "No icon named" << name << "- drawing a placeholder";
        return nullptr;
    }
    cache.insert(name, svg);
    return svg.get();
}

// A crossed box: plainly a stand-in, never mistaken for a real icon.
void paintPlaceholder(QPainter& painter, const QRectF& box, const QColor& tint)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(tint, std::max<qreal>(1.0, box.width() / 12));
    pen.setStyle(Qt::DashLine);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const QRectF inner = box.adjusted(pen.widthF(), pen.widthF(), -pen.widthF(), -pen.widthF());
    painter.drawRect(inner);
    pen.setStyle(Qt::SolidLine);
    painter.setPen(pen);
    painter.drawLine(inner.topLeft(), inner.bottomRight());
    painter.drawLine(inner.topRight(), inner.bottomLeft());
    painter.restore();
}

// Icons are drawn as ink: black is ink, white inside a filled shape is a
// hole (the tick in "checkmark.circle.fill"), so one tint colours all.
void inkToTint(QImage& image, const QColor& tint)
{
    const QRgb colour = tint.rgb();
    const int tintAlpha = tint.alpha();
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = line[x];
            const int alpha = qAlpha(pixel);
            const int light = (qRed(pixel) + qGreen(pixel) + qBlue(pixel)) / 3; // premultiplied
            const int ink = std::max(0, alpha - light) * tintAlpha / 255;
            line[x] = qPremultiply(qRgba(qRed(colour), qGreen(colour), qBlue(colour), ink));
        }
    }
}

QRectF squareIn(const QRectF& rect)
{
    const qreal side = std::min(rect.width(), rect.height());
    return QRectF(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
}

} // namespace

bool IconSet::contains(const QString& name)
{
    initUikitIcons();
    return QFile::exists(kFolder + name + QStringLiteral(".svg"));
}

QStringList IconSet::names()
{
    initUikitIcons();
    QStringList result;
    for (const QString& file : QDir(kFolder).entryList({QStringLiteral("*.svg")}, QDir::Files, QDir::Name))
        result << file.chopped(4);
    return result;
}

void IconSet::paint(QPainter& painter, const QRectF& rect, const QString& name, const QColor& tint)
{
    const QRectF box = squareIn(rect);
    if (box.isEmpty())
        return;
    QSvgRenderer* svg = renderer(name);
    if (!svg) {
        paintPlaceholder(painter, box, tint);
        return;
    }
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QSize pixels(int(std::ceil(box.width() * ratio)), int(std::ceil(box.height() * ratio)));
    // Views that draw many icons per paint (the timeline's blocks) would
    // otherwise render the SVG for each one; a small cache of tinted images
    // keyed on everything that decides the pixels keeps that cheap.
    static QHash<QString, QImage> tinted;
    const QString key = name + QLatin1Char('/') + QString::number(pixels.width()) + QLatin1Char('x') +
                        QString::number(pixels.height()) + QLatin1Char('/') +
                        QString::number(tint.rgba64(), 16) + QLatin1Char('@') + QString::number(ratio);
    auto cached = tinted.constFind(key);
    if (cached == tinted.constEnd()) {
        QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter inner(&image);
            inner.setRenderHint(QPainter::Antialiasing);
            svg->render(&inner, QRectF(QPointF(0, 0), QSizeF(pixels)));
        }
        inkToTint(image, tint);
        image.setDevicePixelRatio(ratio);
        if (tinted.size() >= 512)
            tinted.clear();
        cached = tinted.insert(key, image);
    }
    painter.drawImage(box, *cached);
}

QPixmap IconSet::pixmap(const QString& name, QSize logicalSize, const QColor& tint, qreal devicePixelRatio)
{
    QPixmap pixmap(logicalSize * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paint(painter, QRectF(QPointF(0, 0), QSizeF(logicalSize)), name, tint);
    return pixmap;
}

} // namespace ostrel
