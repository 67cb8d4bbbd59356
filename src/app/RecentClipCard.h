#pragma once
// One recent project on the start page: a still of its video, its name and
// its duration, both read off the main thread and kept. Hovering plays the
// video silently in a loop in the card; clicking it opens the project.

#include "storage/Recording.h"

#include <QImage>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace ostrel {

class TimedTransition;

namespace player {
class MediaPlayer;
class MediaItem;
using MediaItemPtr = std::shared_ptr<MediaItem>;
}

class RecentClipCard : public QWidget {
    Q_OBJECT
public:
    RecentClipCard(const Recording& recording, std::function<void()> onOpen, QWidget* parent = nullptr);
    ~RecentClipCard() override;

    const Recording& recording() const { return recording_; }
    std::optional<double> duration() const { return duration_; }
    const QImage& thumbnail() const { return thumbnail_; }
    // The hover's player, made on the first hover and kept; null before.
    player::MediaPlayer* hoverPlayer() const { return hoverPlayer_.get(); }
    // The frame the hover shows; null until one has been decoded.
    const QImage& playingFrame() const { return playingFrame_; }
    // How far the hover's brightening has come, 0 … 1.
    double hoverLevel() const;
    // What the box's brightness is raised by while hovered, of full scale.
    static constexpr double hoverBrightness = 0.06;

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
    void startHoverPlayback();
    void stopHoverPlayback();

    Recording recording_;
    std::function<void()> onOpen_;
    QImage thumbnail_;
    std::optional<double> duration_;
    bool hovering_ = false;
    TimedTransition* hover_;
    std::unique_ptr<player::MediaPlayer> hoverPlayer_;
    player::MediaItemPtr hoverItem_; // the movie, once opened
    QImage playingFrame_;
};

} // namespace ostrel
