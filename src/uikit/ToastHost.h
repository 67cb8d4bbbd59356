#pragma once
// Shows the newest toast at the bottom centre of its parent: a capsule with an
// icon and the message that slides up, stays 2.2 s after the latest toast and
// slides away. Laid over the parent's whole area as a child that mouse clicks
// pass through and that never takes focus. Main thread only.

#include "uikit/KitClock.h"

#include <QString>
#include <QVariantMap>
#include <QWidget>

#include <memory>
#include <optional>

class QVariantAnimation;

namespace ostrel {

class ToastHost : public QWidget {
    Q_OBJECT
public:
    explicit ToastHost(QWidget* parent);
    ~ToastHost() override;

    std::optional<QString> message() const { return message_; }
    QString icon() const { return icon_; }
    // 0 = hidden, 1 = fully in place; animates between them.
    qreal presence() const { return presence_; }

    // The toast's capsule within the host, where it sits when fully shown.
    QRectF toastRect() const;

    // Test seam: nullptr restores the real clock.
    void setClock(KitClock* clock) { clock_ = clock; }

    static constexpr int kVisibleMs = 2200;
    static constexpr const char* kDefaultIcon = "checkmark.circle.fill";

public slots:
    void receive(const QVariantMap& userInfo);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void animateTo(qreal target, int durationMs);
    void hideToast();

    std::optional<QString> message_;
    QString shownMessage_; // kept while sliding out
    QString icon_ = QString::fromLatin1(kDefaultIcon);
    std::unique_ptr<KitTimer> hideTask_;
    KitClock* clock_ = nullptr;
    qreal presence_ = 0;
    QVariantAnimation* animation_ = nullptr;
};

} // namespace ostrel
