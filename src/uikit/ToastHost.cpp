/*
 * Takes toast notifications and paints the newest one over the parent widget. receive() stores
 * text and icon, starts the slide in and sets a timer that ends in hideToast(), which starts the
 * slide out. Both slides go through animateTo(), which drives presence_ between 0 and 1, and
 * paintEvent() turns presence_ into opacity and a vertical offset. message_ is cleared when hiding
 * begins, while shownMessage_ still holds the text for the frames of the slide out.
 */
#include "uikit/ToastHost.h"

#include "platform/desktop/AppNotifications.h"
#include "uikit/IconSet.h"
#include "uikit/Theme.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <cmath>

namespace ostrel {

namespace {

constexpr qreal kBottomPadding = 14, kPadX = 14, kPadY = 9, kSpacing = 8, kIconSize = 12;

} // namespace

ToastHost::ToastHost(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    // Covers the parent from the start; eventFilter() repeats this on each resize of the parent.
    if (parent) {
        setGeometry(parent->rect());
        parent->installEventFilter(this);
    }
    animation_ = new QVariantAnimation(this);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        presence_ = value.toReal();
        update();
    });
    connect(&AppNotifications::instance(), &AppNotifications::ostrelToast, this, &ToastHost::receive);
    raise();
}

ToastHost::~ToastHost() = default;

bool ToastHost::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        raise();
    }
    return QWidget::eventFilter(watched, event);
}

void ToastHost::receive(const QVariantMap& userInfo)
{
    const QVariant message = userInfo.value(QStringLiteral("message"));
    // Without a string message the notification is dropped before anything changes, so a toast
    // already up keeps its text and its timer.
    if (message.typeId() != QMetaType::QString)
        return;
    const QVariant icon = userInfo.value(QStringLiteral("icon"));
    icon_ = icon.typeId() == QMetaType::QString ? icon.toString() : QString::fromLatin1(kDefaultIcon);
    // Drops the earlier countdown, so a toast that arrives 2 s after another still gets its own
    // full 2.2 s.
    hideTask_.reset();
    message_ = message.toString();
    shownMessage_ = *message_;
    raise();
    // A toast already up changes in place; otherwise it slides up.
    animateTo(1, 320);
    KitClock& clock = clock_ ? *clock_ : KitClock::system();
    hideTask_ = clock.after(kVisibleMs, [this] { hideToast(); });
    update();
}

void ToastHost::hideToast()
{
    message_.reset();
    animateTo(0, 280);
}

void ToastHost::animateTo(qreal target, int durationMs)
{
    animation_->stop();
    if (qFuzzyCompare(presence_, target)) {
        update();
        return;
    }
    // Starts from the present position: a toast caught half way out, at 0.5, rises from 0.5 to 1
    // without a jump.
    animation_->setStartValue(presence_);
    animation_->setEndValue(target);
    animation_->setDuration(durationMs);
    animation_->setEasingCurve(target > presence_ ? QEasingCurve::OutCubic : QEasingCurve::OutQuad);
    animation_->start();
}

QRectF ToastHost::toastRect() const
{
    // With text 100 px wide and 15 px high the capsule is 14 + 12 + 8 + 100 + 14 = 148 px wide and
    // 9 + 15 + 9 = 33 px high.
    const QFontMetricsF metrics(Theme::labelMedium());
    const qreal textWidth = std::ceil(metrics.horizontalAdvance(shownMessage_));
    const qreal contentHeight = std::max(kIconSize, std::ceil(metrics.height()));
    const qreal w = kPadX + kIconSize + kSpacing + textWidth + kPadX;
    const qreal h = kPadY + contentHeight + kPadY;
    return QRectF((width() - w) / 2, height() - kBottomPadding - h, w, h);
}

void ToastHost::paintEvent(QPaintEvent*)
{
    if (presence_ <= 0 || shownMessage_.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(presence_);
    // For a 33 px capsule the resting top is 33 + 14 = 47 px above the host's bottom, so presence
    // 0 shifts it 47 px down, just out of view, and 0.5 shifts it 23.5 px.
    QRectF box = toastRect();
    // Slides in from, and out to, the bottom edge.
    box.translate(0, (1 - presence_) * (height() - box.top()));
    const qreal radius = box.height() / 2;

    // A soft shadow 3 px down: rings of falling opacity stand in for a blur.
    for (int ring = 10; ring >= 1; --ring) {
        QPainterPath shadow;
        shadow.addRoundedRect(box.translated(0, 3).adjusted(-ring, -ring, ring, ring), radius + ring, radius + ring);
        // The product before the last factor is about 16, so ring 1 gets alpha 14 and ring 10 gets
        // 1. The rings overlap, which makes the shadow build up towards the capsule.
        painter.fillPath(shadow, QColor(0, 0, 0, int(0.35 * 255 * 0.18 * (1 - ring / 11.0))));
    }
    QPainterPath capsule;
    capsule.addRoundedRect(box, radius, radius);
    painter.fillPath(capsule, QColor(35, 35, 35));
    QColor border = Theme::separator();
    border.setAlphaF(0.6f);
    painter.setPen(QPen(border, 1));
    // Half a pixel in, so the 1 px stroke lies wholly within the box.
    painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);

    const QRectF content = box.adjusted(kPadX, kPadY, -kPadX, -kPadY);
    IconSet::paint(painter, QRectF(content.left(), content.center().y() - kIconSize / 2, kIconSize, kIconSize), icon_,
                   Theme::accent());
    painter.setFont(Theme::labelMedium());
    // The fill is dark in both appearances, so the text keeps the dark
    // appearance's primary colour; black on it would be unreadable.
    painter.setPen(QColor::fromRgbF(1, 1, 1, 0.92f));
    painter.drawText(content.adjusted(kIconSize + kSpacing, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                     shownMessage_);
}

} // namespace ostrel

#include "moc_ToastHost.cpp"
