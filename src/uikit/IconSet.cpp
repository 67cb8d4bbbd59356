#include "uikit/IconSet.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QLoggingCategory>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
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

// The icon with every line width scaled so that its outer one (the one
// the root element sets) becomes `rootStroke`, in view-box units.
QSvgRenderer* strokedRenderer(const QString& name, qreal rootStroke)
{
    static QHash<QString, std::shared_ptr<QSvgRenderer>> cache;
    const QString key = name + QLatin1Char('@') + QString::number(rootStroke, 'f', 2);
    if (auto found = cache.constFind(key); found != cache.constEnd())
        return found->get();
    if (!renderer(name))
        return nullptr;
    QFile file(kFolder + name + QStringLiteral(".svg"));
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    QString source = QString::fromUtf8(file.readAll());
    static const QRegularExpression width(QStringLiteral("stroke-width=\"([0-9.]+)\""));
    const QRegularExpressionMatch outer = width.match(source);
    if (!outer.hasMatch())
        return renderer(name);
    const double factor = rootStroke / outer.captured(1).toDouble();
    QString scaled;
    qsizetype from = 0;
    for (QRegularExpressionMatchIterator it = width.globalMatch(source); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        scaled += QStringView(source).mid(from, match.capturedStart(1) - from);
        scaled += QString::number(match.captured(1).toDouble() * factor, 'f', 3);
        from = match.capturedEnd(1);
    }
    scaled += QStringView(source).mid(from);
    auto svg = std::make_shared<QSvgRenderer>(scaled.toUtf8());
    if (!svg->isValid())
        return renderer(name);
    if (cache.size() >= 256)
        cache.clear();
    cache.insert(key, svg);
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
    paint(painter, rect, name, tint, 0);
}

qreal IconSet::strokeFor(qreal points, QFont::Weight weight)
{
    // Stems of a sans-serif text: about 0.085 of its size at the regular
    // weight, 0.015 more with every step of 100 towards bold.
    return points * (0.085 + (int(weight) - int(QFont::Normal)) * 0.00015);
}

void IconSet::paint(QPainter& painter, const QRectF& rect, const QString& name, const QColor& tint,
                    qreal strokeWidth)
{
    const QRectF box = squareIn(rect);
    if (box.isEmpty())
        return;
    QSvgRenderer* svg = renderer(name);
    // Widths in the view box scale with the box: the one asked for, in it.
    const qreal rootStroke = svg && strokeWidth > 0 ? strokeWidth * svg->viewBoxF().width() / box.width() : 0;
    if (rootStroke > 0)
        svg = strokedRenderer(name, rootStroke);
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
    const QString key = name + QLatin1Char('~') + QString::number(rootStroke, 'f', 2) + QLatin1Char('/') +
                        QString::number(pixels.width()) + QLatin1Char('x') +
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
