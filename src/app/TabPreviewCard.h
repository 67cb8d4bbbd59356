#pragma once
// The content of the tab preview card: the still (loaded after the card
// shows, grey until then), the recording's name and its edited text.

#include "storage/Recording.h"

#include <QImage>
#include <QWidget>

namespace ostrel {

class TabPreviewCard : public QWidget {
    Q_OBJECT
public:
    explicit TabPreviewCard(const Recording& recording, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    const QImage& thumbnail() const { return thumbnail_; }
    static constexpr int stillPixels = 640;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Recording recording_;
    QString edited_;
    QImage thumbnail_;
};

} // namespace ostrel
