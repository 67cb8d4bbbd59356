#pragma once
// One tab of the editor window's strip: its title (shortened in the middle),
// a close button that shows only while the pointer is over the tab, and the
// hover preview of its recording.

#include "storage/Recording.h"

#include <QWidget>

#include <optional>

class QAbstractButton;

namespace ostrel {

class TabItem : public QWidget {
    Q_OBJECT
public:
    TabItem(const QString& title, const std::optional<Recording>& recording, bool selected,
            QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {minimumWidth, height}; }
    QAbstractButton* closeButton() const { return close_; }
    bool isHovering() const { return hovering_; }
    QString elidedTitle() const;

    static constexpr int minimumWidth = 90;
    static constexpr int maximumWidth = 200;
    static constexpr int height = 26;

signals:
    void selectRequested();
    void closeRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QRect titleRect() const;
    void setHovering(bool hovering);

    QString title_;
    std::optional<Recording> recording_;
    bool selected_;
    bool hovering_ = false;
    QAbstractButton* close_ = nullptr;
};

} // namespace ostrel
