/*
 * Adjusts a Fusion proxy style in three places and hands the remaining requests to the base class.
 * Check boxes are painted entirely here from the option's state flags, Theme colours and an
 * IconSet symbol. Message box icons are symbols rendered ahead into a QIcon with a fixed tint. The
 * class holds no state of its own, so the drawing follows the arguments and Theme's answers at the
 * time of the call.
 */
#include "uikit/KitStyle.h"

#include "uikit/IconSet.h"
#include "uikit/Theme.h"

#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QStyleFactory>
#include <QStyleOption>

namespace ostrel {
namespace {

// Four sizes at two pixel ratios give eight pixmaps, so QIcon can pick a close match rather than
// enlarge a small one.
QIcon kitIcon(const QString& symbol, const QColor& tint)
{
    QIcon icon;
    for (int side : {16, 32, 48, 64})
        for (qreal ratio : {1.0, 2.0})
            icon.addPixmap(IconSet::pixmap(symbol, QSize(side, side), tint, ratio));
    return icon;
}

} // namespace

// The proxy takes ownership of the Fusion style made here.
KitStyle::KitStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

int KitStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                        QStyleHintReturn* returnData) const
{
    if (hint == SH_EtchDisabledText)
        return 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

void KitStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                             const QWidget* widget) const
{
    if (element != PE_IndicatorCheckBox) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    const bool on = option->state & State_On;
    const bool partly = option->state & State_NoChange;
    const bool enabled = option->state & State_Enabled;
    // A 16 px wide option gives a box from 1 to 15 and a path from 1.5 to 14.5, so the 1 px
    // outline covers whole pixels and stays crisp.
    const QRectF box = QRectF(option->rect).adjusted(1, 1, -1, -1);
    QPainterPath shape;
    shape.addRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 3.5, 3.5);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setOpacity(enabled ? 1.0 : 0.4);
    if (on || partly) {
        painter->fillPath(shape, Theme::accent());
        // A 14 px box insets the symbol by 2.8 px a side, leaving 8.4 px.
        const qreal inset = box.width() * 0.2;
        IconSet::paint(*painter, box.adjusted(inset, inset, -inset, -inset),
                       partly ? QStringLiteral("minus") : QStringLiteral("checkmark"), Qt::white);
    } else {
        painter->fillPath(shape, Theme::fieldFill());
        const bool hovered = enabled && (option->state & State_MouseOver);
        painter->setPen(QPen(Theme::contrast(hovered ? 0.6 : 0.45), 1));
        painter->drawPath(shape);
    }
    painter->restore();
}

QIcon KitStyle::standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const
{
    switch (icon) {
    case SP_MessageBoxWarning:
        return kitIcon(QStringLiteral("exclamationmark.triangle"), QColor(0xFF, 0x9F, 0x0A));
    case SP_MessageBoxCritical:
        return kitIcon(QStringLiteral("xmark.circle.fill"), QColor(0xFF, 0x45, 0x3A));
    case SP_MessageBoxInformation:
    case SP_MessageBoxQuestion:
        return kitIcon(QStringLiteral("info.circle"), Theme::accent());
    default:
        return QProxyStyle::standardIcon(icon, option, widget);
    }
}

} // namespace ostrel

#include "moc_KitStyle.cpp"
