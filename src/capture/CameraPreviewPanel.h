#pragma once
// The small floating window that shows the live camera picture while the
// camera session runs: 224 × 126, frameless, above other windows, never
// takes the keyboard focus, rounded corners (radius 24) with the picture
// filling it (cropped, not letterboxed), dragged by its background. It is
// placed once, 24 points in from the right and bottom edges of the primary
// screen's available area.
//
// The window is ours to leave out of screen recordings: it carries the
// property kExcludeFromCaptureProperty (true) and its X window the
// _NET_WM_WINDOW_TYPE of a utility window with our WM_CLASS.
// Main thread only. Shows the session's pictures as they arrive.

#include <QWidget>

namespace ostrel {

class DeviceSession;

class CameraPreviewPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 224;
    static constexpr int kHeight = 126;
    static constexpr int kCornerRadius = 24;
    static constexpr int kScreenInset = 24;
    static constexpr const char* kExcludeFromCaptureProperty = "ostrelExcludeFromCapture";

    explicit CameraPreviewPanel(DeviceSession* session);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void placeOnScreen();

    DeviceSession* session_;
    QPoint dragOffset_;
};

} // namespace ostrel
