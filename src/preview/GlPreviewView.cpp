#include "preview/GlPreviewView.h"

#include "preview/PreviewClearColor.h"

#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QPainter>
#include <QSurfaceFormat>

namespace ostrel {

GlPreviewView::GlPreviewView(player::MediaPlayer* player, player::MediaPlayer* cameraPlayer,
                                   PreviewEditor editor, QWidget* parent)
    : QOpenGLWidget(parent), player_(player), cameraPlayer_(cameraPlayer), editor_(std::move(editor))
{
    QSurfaceFormat format;
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    format.setAlphaBufferSize(8);
    setFormat(format);
    setUpdateBehavior(QOpenGLWidget::NoPartialUpdate);
    applyOpacity(true);
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(1000 / framesPerSecond);
    connect(&timer_, &QTimer::timeout, this, &GlPreviewView::tick);
    watchPlayer(player_);
    watchPlayer(cameraPlayer_);
    timer_.start();
}

// A player's picture changes with its time and rate, a new item and every
// picture it decodes (the one for a paused time may arrive after the seek
// that asked for it has been told).
void GlPreviewView::watchPlayer(player::MediaPlayer* player)
{
    if (!player)
        return;
    connect(player, &player::MediaPlayer::timeReported, this, &GlPreviewView::inputChanged);
    connect(player, &player::MediaPlayer::rateChanged, this, &GlPreviewView::inputChanged);
    connect(player, &player::MediaPlayer::itemChanged, this, &GlPreviewView::inputChanged);
    connect(player, &player::MediaPlayer::frameDecoded, this, &GlPreviewView::inputChanged);
}

GlPreviewView::~GlPreviewView()
{
    // The base class destroys the context after this destructor: its
    // aboutToBeDestroyed must not reach releaseGl() of a view that is gone.
    if (QOpenGLContext* current = context())
        disconnect(current, nullptr, this, nullptr);
    timer_.stop();
    releaseGl();
}

void GlPreviewView::releaseGl()
{
    if (!coordinator_ && !device_)
        return;
    makeCurrent();
    coordinator_.reset();
    if (device_)
        device_->collectGarbage();
    device_.reset();
    doneCurrent();
}

void GlPreviewView::setEditor(PreviewEditor editor)
{
    editor_ = editor;
    if (coordinator_)
        coordinator_->setEditor(std::move(editor));
    inputChanged();
}

void GlPreviewView::setBackdrop(BackdropPainter backdrop)
{
    backdrop_ = std::move(backdrop);
    backdropPicture_ = QImage();
    update();
}

void GlPreviewView::attachCameraPlayer(player::MediaPlayer* cameraPlayer)
{
    if (cameraPlayer != cameraPlayer_) {
        if (cameraPlayer_ && cameraPlayer_ != player_)
            disconnect(cameraPlayer_, nullptr, this, nullptr);
        watchPlayer(cameraPlayer);
    }
    cameraPlayer_ = cameraPlayer;
    inputChanged();
    if (!coordinator_)
        return;
    // Dropping the old camera frame releases a texture: do it with the context current.
    makeCurrent();
    coordinator_->attachCameraPlayer(cameraPlayer);
    doneCurrent();
}

void GlPreviewView::setActive(bool active)
{
    if (active == active_)
        return;
    active_ = active;
    if (active) {
        update();
        inputChanged();
    } else {
        timer_.stop();
    }
}

void GlPreviewView::inputChanged()
{
    if (active_ && !timer_.isActive())
        timer_.start();
}

QSize GlPreviewView::targetSize() const
{
    return size() * devicePixelRatio();
}

void GlPreviewView::tick()
{
    // Hidden, the view has nothing to draw into; showing it again paints it.
    if (!active_ || !isVisible()) {
        timer_.stop();
        return;
    }
    const bool redraw = coordinator_ ? coordinator_->needsRedraw(targetSize())
                                     : clearedFor_ != std::pair(targetSize(), editorState());
    if (redraw)
        update();
    else
        timer_.stop();
}

PreviewEditorState GlPreviewView::editorState() const
{
    return editor_.state ? editor_.state() : PreviewEditorState{};
}

void GlPreviewView::resizeGL(int, int)
{
    inputChanged();
}

void GlPreviewView::changeEvent(QEvent* event)
{
    // Palette, style, screen and the rest: the appearance may have changed.
    QOpenGLWidget::changeEvent(event);
    backdropPicture_ = QImage();
    inputChanged();
}

void GlPreviewView::showEvent(QShowEvent* event)
{
    QOpenGLWidget::showEvent(event);
    inputChanged();
}

void GlPreviewView::initializeGL()
{
    inputChanged();
    // A new context (the widget moved to another window) starts over.
    coordinator_.reset();
    device_ = GpuDevice::wrap(context());
    coordinator_ = GlPreviewCoordinator::create(device_, player_, cameraPlayer_, editor_);
    connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, &GlPreviewView::releaseGl,
            Qt::UniqueConnection);
}

void GlPreviewView::paintGL()
{
    const PreviewEditorState state = editorState();
    const bool opaque = PreviewClearColor::layerOpaque(state.bgType);
    // The backdrop goes in with a painter, which keeps its own idea of the
    // GL state: the frame's own GL work runs as the painter's native
    // painting, after which it takes nothing it set up before for granted.
    std::optional<QPainter> painter;
    if (backdrop_ && !opaque) {
        painter.emplace(this);
        painter->beginNativePainting();
    }
    const RenderTarget target{defaultFramebufferObject(), targetSize()};
    if (coordinator_) {
        coordinator_->draw(target);
    } else {
        clearedFor_ = std::pair(target.size, state);
        const QColor clear = PreviewClearColor::viewClear(state);
        QOpenGLExtraFunctions* gl = context()->extraFunctions();
        gl->glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
        gl->glClearColor(clear.redF(), clear.greenF(), clear.blueF(), clear.alphaF());
        gl->glClear(GL_COLOR_BUFFER_BIT);
    }
    if (painter) {
        painter->endNativePainting();
        drawBackdrop(*painter);
    }
    applyOpacity(opaque || painter);
}

void GlPreviewView::drawBackdrop(QPainter& painter)
{
    const QSize pixels = targetSize();
    if (backdropPicture_.size() != pixels) {
        backdropPicture_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        backdropPicture_.setDevicePixelRatio(devicePixelRatio());
        backdropPicture_.fill(Qt::transparent);
        QPainter picture(&backdropPicture_);
        backdrop_(picture, rect());
    }
    // Behind what is there: the frame holds premultiplied colour, so the
    // backdrop fills in exactly what the frame's alpha leaves.
    painter.setCompositionMode(QPainter::CompositionMode_DestinationOver);
    painter.drawImage(QPoint(0, 0), backdropPicture_);
}

void GlPreviewView::applyOpacity(bool opaque)
{
    if (opaque == layerOpaque_ && testAttribute(Qt::WA_OpaquePaintEvent) == opaque)
        return;
    layerOpaque_ = opaque;
    // Transparent pixels reach the window only when the widget is composed
    // above the rest of it.
    setAttribute(Qt::WA_OpaquePaintEvent, opaque);
    setAttribute(Qt::WA_AlwaysStackOnTop, !opaque);
}

} // namespace ostrel

#include "moc_GlPreviewView.cpp"
