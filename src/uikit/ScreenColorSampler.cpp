/*
 * Freezes the desktop into one still image per screen and lets the user pick a pixel from it.
 * sample() builds the sampler, and start() grabs the screens, shows the covers and gives one of
 * them the keyboard and mouse. That cover's key or press handler ends the run through finish(),
 * which hides the covers and hands the answer to the callback. A failed grab, a newer request and
 * a cancel also end there, without a colour.
 */
#include "uikit/ScreenColorSampler.h"

#include "uikit/ColorText.h"
#include "uikit/Theme.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QScreen>

#include <cmath>

namespace ostrel {

namespace {

QPointer<ScreenColorSampler> gActive;

// Odd, so one pixel sits in the middle with 11 / 2 = 5 on each side; at a zoom of 10 the circle is
// 110 logical pixels across.
constexpr int kLoupePixels = 11; // grabbed pixels across the loupe
constexpr int kLoupeZoom = 10;

} // namespace

ScreenColorSampler* ScreenColorSampler::sample(QObject* owner, std::function<void(std::optional<QColor>)> done)
{
    // A second request while one runs ends the first without a colour.
    if (gActive)
        gActive->finish(std::nullopt);
    auto* sampler = new ScreenColorSampler(owner, std::move(done));
    gActive = sampler;
    // When no screen can be grabbed, start() calls finish(), so the callback has already run when
    // sample() returns.
    sampler->start();
    return sampler;
}

ScreenColorSampler* ScreenColorSampler::active() { return gActive; }

ScreenColorSampler::ScreenColorSampler(QObject* owner, std::function<void(std::optional<QColor>)> done)
    : QObject(owner), done_(std::move(done))
{
}

ScreenColorSampler::~ScreenColorSampler()
{
    // The covers have no parent widget to delete them; one already gone left a null pointer, which
    // delete ignores.
    for (const auto& window : windows_)
        delete window.data();
}

void ScreenColorSampler::start()
{
    returnTo_ = QApplication::activeWindow();
    for (QScreen* screen : QGuiApplication::screens()) {
        const QImage grab = screen->grabWindow(0).toImage();
        if (grab.isNull())
            continue;
        auto* window = new ScreenSampleWindow(this, screen, grab);
        windows_.emplace_back(window);
        window->show();
    }
    if (windows_.empty()) {
        finish(std::nullopt); // nothing could be grabbed
        return;
    }
    // The window under the pointer takes the keyboard so Escape works at once.
    QWidget* focus = windows_.front();
    for (const auto& window : windows_) {
        if (window->geometry().contains(QCursor::pos()))
            focus = window;
    }
    // The covers bypass the window manager, so activation and both grabs are requested explicitly.
    focus->activateWindow();
    focus->grabKeyboard();
    focus->grabMouse(Qt::CrossCursor);
}

void ScreenColorSampler::finish(std::optional<QColor> colour)
{
    if (finished_)
        return;
    // Set before anything else happens, so a second call, from the callback say, cannot answer
    // twice.
    finished_ = true;
    for (const auto& window : windows_) {
        if (window) {
            window->releaseKeyboard();
            window->releaseMouse();
            window->hide();
        }
    }
    // The covers took the keyboard; as they go it falls to the desktop, not
    // back to the window the sampling started from, whose fields would then
    // neither take the keyboard nor hear that they lost it.
    if (returnTo_ && returnTo_->isVisible())
        returnTo_->activateWindow();
    if (gActive == this)
        gActive = nullptr;
    // gActive is already null here, so the callback can start another sampling. Deletion waits for
    // the event loop because finish() may be running inside a cover's event handler.
    auto done = std::move(done_);
    deleteLater();
    if (done)
        done(colour);
}

ScreenSampleWindow::ScreenSampleWindow(ScreenColorSampler* sampler, QScreen* screen, QImage grab)
    : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::BypassWindowManagerHint | Qt::Tool)
    , sampler_(sampler)
    , grab_(std::move(grab))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setMouseTracking(true);
    setCursor(Qt::CrossCursor);
    setScreen(screen);
    setGeometry(screen->geometry());
    setObjectName(QStringLiteral("ostrel-screen-sampler"));
}

QColor ScreenSampleWindow::colourAt(const QPointF& point) const
{
    // Turns logical into grabbed pixels: at a ratio of 2, x = 10.3 gives floor(20.6) = 20. The
    // clamp keeps a point on or past the edge inside the image, so x = 1920 on a 1920-pixel grab
    // at ratio 1 reads column 1919.
    const qreal ratio = grab_.devicePixelRatio() > 0 ? grab_.devicePixelRatio() : 1.0;
    const int x = std::clamp(int(std::floor(point.x() * ratio)), 0, grab_.width() - 1);
    const int y = std::clamp(int(std::floor(point.y() * ratio)), 0, grab_.height() - 1);
    QColor colour = grab_.pixelColor(x, y);
    colour.setAlpha(255);
    return colour;
}

void ScreenSampleWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawImage(rect(), grab_);
    // The initial pointer of (-1, -1) lies outside, so no loupe appears until the mouse moves.
    if (!rect().contains(pointer_.toPoint()))
        return;

    // The loupe: the pixels around the pointer, magnified, in a circle with
    // the centre pixel outlined and its hex value below.
    const qreal ratio = grab_.devicePixelRatio() > 0 ? grab_.devicePixelRatio() : 1.0;
    const int cx = int(std::floor(pointer_.x() * ratio)), cy = int(std::floor(pointer_.y() * ratio));
    const int half = kLoupePixels / 2;
    const qreal side = kLoupePixels * kLoupeZoom;
    QPointF topLeft = pointer_ + QPointF(18, 18);
    // The loupe flips to the pointer's other side where it would run off: with a width of 1920 and
    // the pointer at 1850, 1868 + 110 is too far, so its left edge becomes 1722. The 24 in the
    // vertical test is the label's gap of 6 plus its height of 18.
    if (topLeft.x() + side > width())
        topLeft.setX(pointer_.x() - 18 - side);
    if (topLeft.y() + side + 24 > height())
        topLeft.setY(pointer_.y() - 18 - side - 24);
    const QRectF loupe(topLeft, QSizeF(side, side));

    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath circle;
    circle.addEllipse(loupe);
    painter.save();
    painter.setClipPath(circle);
    // Cells beyond the grab's edge are skipped in the loop and stay black.
    painter.fillRect(loupe, Qt::black);
    for (int dy = -half; dy <= half; ++dy) {
        for (int dx = -half; dx <= half; ++dx) {
            const int x = cx + dx, y = cy + dy;
            if (x < 0 || y < 0 || x >= grab_.width() || y >= grab_.height())
                continue;
            painter.fillRect(QRectF(loupe.left() + (dx + half) * kLoupeZoom, loupe.top() + (dy + half) * kLoupeZoom,
                                    kLoupeZoom, kLoupeZoom),
                             grab_.pixelColor(x, y));
        }
    }
    painter.restore();
    painter.setPen(QPen(Qt::white, 2));
    painter.drawEllipse(loupe);
    painter.setPen(QPen(Qt::black, 1));
    painter.drawEllipse(loupe.adjusted(-1.5, -1.5, 1.5, 1.5));
    const QRectF centre(loupe.left() + half * kLoupeZoom, loupe.top() + half * kLoupeZoom, kLoupeZoom, kLoupeZoom);
    painter.setPen(QPen(Qt::white, 1.5));
    painter.drawRect(centre);

    const QString hex = QLatin1Char('#') + ColorText::hexText(colourAt(pointer_));
    painter.setFont(Theme::mono());
    const QRectF label(loupe.left() + side / 2 - 36, loupe.bottom() + 6, 72, 18);
    QPainterPath pill;
    pill.addRoundedRect(label, 9, 9);
    painter.fillPath(pill, QColor(27, 27, 27));
    painter.setPen(QColor::fromRgbF(1, 1, 1, 0.92f));
    painter.drawText(label, Qt::AlignCenter, hex);
}

void ScreenSampleWindow::mouseMoveEvent(QMouseEvent* event)
{
    pointer_ = event->position();
    update();
}

void ScreenSampleWindow::mousePressEvent(QMouseEvent* event)
{
    if (!sampler_)
        return;
    // The grab sends presses over other screens' windows here too.
    const QPoint global = event->globalPosition().toPoint();
    // Each cover reads its own grab, so the global point is made relative to the cover it falls
    // in.
    for (const auto& window : sampler_->windows()) {
        if (window && window->geometry().contains(global)) {
            if (event->button() == Qt::LeftButton)
                sampler_->finish(window->colourAt(QPointF(global - window->geometry().topLeft())));
            else
                sampler_->finish(std::nullopt);
            return;
        }
    }
    sampler_->finish(std::nullopt);
}

void ScreenSampleWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && sampler_)
        sampler_->finish(std::nullopt);
}

} // namespace ostrel

#include "moc_ScreenColorSampler.cpp"
