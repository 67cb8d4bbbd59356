#pragma once
// Picks the colour of any pixel on any screen: grabs every screen, covers
// each with a frameless full-screen window showing its grab and a loupe
// around the pointer; a left click answers that pixel's colour, Escape (or
// any other button) answers nothing. Keyboard and mouse are grabbed while it
// runs; the window that had the keyboard before gets it back. Main thread
// only.

#include <QColor>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QScreen;
class QWidget;

namespace ostrel {

class ScreenSampleWindow;

class ScreenColorSampler : public QObject {
    Q_OBJECT
public:
    // Starts sampling; `done` runs exactly once, with the colour or nothing.
    // The sampler deletes itself afterwards.
    static ScreenColorSampler* sample(QObject* owner, std::function<void(std::optional<QColor>)> done);

    // The sampler that is running, if any (one at a time).
    static ScreenColorSampler* active();
    const std::vector<QPointer<ScreenSampleWindow>>& windows() const { return windows_; }

    void finish(std::optional<QColor> colour);

private:
    ScreenColorSampler(QObject* owner, std::function<void(std::optional<QColor>)> done);
    ~ScreenColorSampler() override;
    void start();

    std::function<void(std::optional<QColor>)> done_;
    std::vector<QPointer<ScreenSampleWindow>> windows_;
    QPointer<QWidget> returnTo_;
    bool finished_ = false;
};

// One screen's cover: the grab, a loupe and the colour under the pointer.
class ScreenSampleWindow : public QWidget {
    Q_OBJECT
public:
    ScreenSampleWindow(ScreenColorSampler* sampler, QScreen* screen, QImage grab);

    // The grabbed pixel under a point in this window's logical coordinates.
    QColor colourAt(const QPointF& point) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QPointer<ScreenColorSampler> sampler_;
    QImage grab_;
    QPointF pointer_{-1, -1};
};

} // namespace ostrel
