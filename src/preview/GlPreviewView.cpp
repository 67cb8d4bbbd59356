#include "preview/GlPreviewView.h"

#include "preview/PreviewClearColor.h"

#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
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
    connect(&timer_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    timer_.start();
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
}

void GlPreviewView::attachCameraPlayer(player::MediaPlayer* cameraPlayer)
{
    cameraPlayer_ = cameraPlayer;
    if (!coordinator_)
        return;
    // Dropping the old camera frame releases a texture: do it with the context current.
    makeCurrent();
    coordinator_->attachCameraPlayer(cameraPlayer);
    doneCurrent();
}

void GlPreviewView::setActive(bool active)
{
    if (active && !timer_.isActive()) {
        timer_.start();
        update();
    } else if (!active) {
        timer_.stop();
    }
}

void GlPreviewView::initializeGL()
{
    // A new context (the widget moved to another window) starts over.
    coordinator_.reset();
    device_ = GpuDevice::wrap(context());
    coordinator_ = GlPreviewCoordinator::create(device_, player_, cameraPlayer_, editor_);
    connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, &GlPreviewView::releaseGl,
            Qt::UniqueConnection);
}

void GlPreviewView::paintGL()
{
    const RenderTarget target{defaultFramebufferObject(), size() * devicePixelRatio()};
    if (coordinator_) {
        coordinator_->draw(target);
        applyOpacity(coordinator_->layerOpaque());
        return;
    }
    const PreviewEditorState state = editor_.state ? editor_.state() : PreviewEditorState{};
    const QColor clear = PreviewClearColor::viewClear(state);
    QOpenGLExtraFunctions* gl = context()->extraFunctions();
    gl->glClearColor(clear.redF(), clear.greenF(), clear.blueF(), clear.alphaF());
    gl->glClear(GL_COLOR_BUFFER_BIT);
    applyOpacity(PreviewClearColor::layerOpaque(state.bgType));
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
