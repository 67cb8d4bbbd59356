/*
 * Shows the live preview in a QOpenGLWidget: a repeating timer asks for repaints, and each paint
 * lets the coordinator draw into the widget's framebuffer. The coordinator and the device it draws
 * with are built in initializeGL and belong to one GL context, so they are torn down with that
 * context current. Without a coordinator a paint only clears to the background colour derived from
 * the editor's state. After either path the widget's opacity is matched to what was drawn.
 */
#include "compose/MetalPreviewView.h"

#include "compose/PreviewClearColor.h"

#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QSurfaceFormat>

namespace ostrel {

MetalPreviewView::MetalPreviewView(player::MediaPlayer* player, player::MediaPlayer* cameraPlayer,
                                   PreviewEditor editor, QWidget* parent)
    : QOpenGLWidget(parent), player_(player), cameraPlayer_(cameraPlayer), editor_(std::move(editor))
{
    // The format has to be set before the widget is first shown, because the context is created
    // from it. The alpha bits let a transparent background survive in the framebuffer.
    QSurfaceFormat format;
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    format.setAlphaBufferSize(8);
    setFormat(format);
    setUpdateBehavior(QOpenGLWidget::NoPartialUpdate);
    applyOpacity(true);
    timer_.setTimerType(Qt::PreciseTimer);
    // Whole milliseconds, rounded down: a rate of 60 would give 16.
    timer_.setInterval(1000 / framesPerSecond);
    connect(&timer_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    timer_.start();
}

MetalPreviewView::~MetalPreviewView()
{
    // Must happen here, while the base class still holds the context that makeCurrent needs.
    releaseGl();
}

void MetalPreviewView::releaseGl()
{
    // Both the destructor and the context's aboutToBeDestroyed signal lead here, so a second call
    // finds nothing left and returns.
    if (!coordinator_ && !device_)
        return;
    makeCurrent();
    // The coordinator goes first, so that what it releases can still be collected by the device
    // before that is dropped too.
    coordinator_.reset();
    if (device_)
        device_->collectGarbage();
    device_.reset();
    doneCurrent();
}

void MetalPreviewView::setEditor(PreviewEditor editor)
{
    // Kept as well as forwarded, since initializeGL builds any later coordinator from this copy
    // and paintGL reads it when there is none.
    editor_ = editor;
    if (coordinator_)
        coordinator_->setEditor(std::move(editor));
}

void MetalPreviewView::attachCameraPlayer(player::MediaPlayer* cameraPlayer)
{
    cameraPlayer_ = cameraPlayer;
    if (!coordinator_)
        return;
    // Dropping the old camera frame releases a texture: do it with the context current.
    makeCurrent();
    coordinator_->attachCameraPlayer(cameraPlayer);
    doneCurrent();
}

void MetalPreviewView::setActive(bool active)
{
    if (active && !timer_.isActive()) {
        timer_.start();
        // Paints at once instead of waiting for the first timer tick.
        update();
    } else if (!active) {
        timer_.stop();
    }
}

void MetalPreviewView::initializeGL()
{
    // A new context (the widget moved to another window) starts over.
    coordinator_.reset();
    device_ = GpuDevice::wrap(context());
    coordinator_ = MetalPreviewCoordinator::create(device_, player_, cameraPlayer_, editor_);
    connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, &MetalPreviewView::releaseGl,
            Qt::UniqueConnection);
}

void MetalPreviewView::paintGL()
{
    // The framebuffer is measured in device pixels: an 800 × 450 widget at ratio 2 is drawn at
    // 1600 × 900.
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

void MetalPreviewView::applyOpacity(bool opaque)
{
    // Runs after every paint, so it returns early unless something changed. Testing the attribute
    // too lets the constructor's call through even if the field already holds the same value.
    if (opaque == layerOpaque_ && testAttribute(Qt::WA_OpaquePaintEvent) == opaque)
        return;
    layerOpaque_ = opaque;
    // Transparent pixels reach the window only when the widget is composed
    // above the rest of it.
    setAttribute(Qt::WA_OpaquePaintEvent, opaque);
    setAttribute(Qt::WA_AlwaysStackOnTop, !opaque);
}

} // namespace ostrel
