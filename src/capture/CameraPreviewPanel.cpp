/*
 * Paints the camera session's latest picture into a small floating window that can be dragged. An
 * arriving picture only asks for a repaint; paintEvent() then fetches whatever is newest, so
 * pictures that come faster than the window paints are skipped. The constructor fixes the size and
 * places the window once.
 */
#include "capture/CameraPreviewPanel.h"

#include "capture/DeviceSession.h"

#include <QGuiApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

extern "C" {
#include <libavutil/frame.h>
}

namespace ostrel {

CameraPreviewPanel::CameraPreviewPanel(DeviceSession* session)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                           | Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint)
    , session_(session)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(kWidth, kHeight);
    setWindowTitle(QStringLiteral("Ostrel Camera"));
    setProperty(kExcludeFromCaptureProperty, true);
    placeOnScreen();
    connect(session_, &DeviceSession::pictureArrived, this, qOverload<>(&QWidget::update));
}

void CameraPreviewPanel::placeOnScreen()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return; // stays at the origin
    const QRect area = screen->availableGeometry();
    // right() and bottom() name the last pixel inside the area, hence the + 1: an area of 1920 ×
    // 1080 at the origin puts the window at 1672, 930.
    move(area.right() + 1 - kWidth - kScreenInset, area.bottom() + 1 - kHeight - kScreenInset);
}

void CameraPreviewPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
    painter.setClipPath(clip);
    const media::SharedFrame picture = session_->latestPicture();
    if (!picture || picture->format != AV_PIX_FMT_BGRA) {
        painter.fillRect(rect(), Qt::black);
        return;
    }
    // BGRA bytes are QImage's 32-bit 0xAARRGGBB words on little-endian machines.
    const QImage image(picture->data[0], picture->width, picture->height, picture->linesize[0],
                       QImage::Format_RGB32);
    // Fill the panel and crop what is left over, keeping the picture's shape.
    const QSizeF scaled = QSizeF(image.size()).scaled(QSizeF(size()), Qt::KeepAspectRatioByExpanding);
    // A 640 × 480 picture scales to 224 × 168, so the top lies at (126 − 168) / 2 = −21 and 21
    // rows are cut off at either end.
    const QRectF target((width() - scaled.width()) / 2, (height() - scaled.height()) / 2, scaled.width(),
                        scaled.height());
    // The image borrows the frame's bytes; picture must hold the frame until this is drawn.
    painter.drawImage(target, image);
}

void CameraPreviewPanel::mousePressEvent(QMouseEvent* event)
{
    // The point where the window was grabbed, which a drag then keeps under the pointer.
    dragOffset_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
}

void CameraPreviewPanel::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() & Qt::LeftButton)
        move(event->globalPosition().toPoint() - dragOffset_);
}

} // namespace ostrel

#include "moc_CameraPreviewPanel.cpp"
