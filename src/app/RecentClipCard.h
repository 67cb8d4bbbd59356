#pragma once
// One recent project on the start page: a still of its video, its name and
// its duration. Clicking it opens the project.

#include "storage/Recording.h"

#include <QImage>
#include <QWidget>

#include <functional>
#include <optional>

namespace ostrel {

class RecentClipCard : public QWidget {
    Q_OBJECT
public:
    RecentClipCard(const Recording& recording, std::function<void()> onOpen, QWidget* parent = nullptr);

    const Recording& recording() const { return recording_; }
    std::optional<double> duration() const { return duration_; }
    const QImage& thumbnail() const { return thumbnail_; }

    // Seconds as minutes and seconds ("62:05"), rounded half away from zero;
    // "0:00" for a value that is not finite.
    static QString timeString(double seconds);
    static constexpr int stillPixels = 480;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    Recording recording_;
    std::function<void()> onOpen_;
    QImage thumbnail_;
    std::optional<double> duration_;
    bool hovering_ = false;
};

} // namespace ostrel
