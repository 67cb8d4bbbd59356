#pragma once
// The editor's live picture: an OpenGL widget that redraws up to 60 times a
// second while its tab is active, and not at all while inactive. Each redraw
// hands the widget's framebuffer to its GlPreviewCoordinator, which composes
// the current frame of the players with the editor's look. With a transparent
// background (none) the widget is not opaque and its cleared pixels show what
// lies behind it, unless it has a backdrop: then that shows there (a window
// system that composes the widget as opaque would show black).
//
// A redraw costs the same whether the picture changed or not, which on a
// software renderer is most of a core at 60 a second. So the view redraws
// only while the picture can change: it wakes on anything that may change
// it (the players' time, rate and new pictures, its size and appearance, and
// every change the editor tells through inputChanged()), then checks at the
// redraw rate whether a redraw would compose from other inputs than the last
// one, and stops its clock after a check that finds nothing new while the
// player is paused. Playing, scrubbing and every animation keep it going,
// since each of them changes the inputs from one check to the next.
//
// The players are not owned and must outlive the view. Main thread only.
// Failure: without a GL 3.3 core context or when the compositor cannot be
// built, the view shows only the background's clear colour.
#include "preview/GlPreviewCoordinator.h"

#include <QImage>
#include <QOpenGLWidget>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace ostrel {

class GlPreviewView : public QOpenGLWidget {
    Q_OBJECT
public:
    static constexpr int framesPerSecond = 60;

    GlPreviewView(player::MediaPlayer* player, player::MediaPlayer* cameraPlayer, PreviewEditor editor,
                     QWidget* parent = nullptr);
    ~GlPreviewView() override;

    // Paints every pixel of rect (the view's own) opaque: what shows where
    // the composed picture is transparent.
    using BackdropPainter = std::function<void(QPainter& painter, const QRect& rect)>;

    // The tab's state, as the editor view updates it.
    void setEditor(PreviewEditor editor);
    // Laid under every picture that is not opaque, which makes the view
    // opaque; painted once per size and appearance. None: those pixels
    // stay clear.
    void setBackdrop(BackdropPainter backdrop);
    void attachCameraPlayer(player::MediaPlayer* cameraPlayer);
    void setActive(bool active);
    bool isActive() const { return active_; }
    // Something the picture may depend on changed: check for a redraw at
    // the next tick of the redraw clock.
    void inputChanged();
    // Whether the redraw clock runs (false: the picture shown is the one
    // the inputs of now give, and nothing is drawn until they change).
    bool isWatching() const { return timer_.isActive(); }

    // Null until the first initializeGL(), and when the compositor could not be made.
    GlPreviewCoordinator* coordinator() const { return coordinator_.get(); }
    bool isLayerOpaque() const { return layerOpaque_; }

protected:
    void initializeGL() override;
    void paintGL() override;
    void resizeGL(int width, int height) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void releaseGl();
    void applyOpacity(bool opaque);
    // Lays the backdrop under what the frame holds.
    void drawBackdrop(QPainter& painter);
    void watchPlayer(player::MediaPlayer* player);
    void tick();
    QSize targetSize() const;
    PreviewEditorState editorState() const;

    player::MediaPlayer* player_;
    player::MediaPlayer* cameraPlayer_;
    PreviewEditor editor_;
    std::shared_ptr<GpuDevice> device_;
    std::unique_ptr<GlPreviewCoordinator> coordinator_;
    QTimer timer_;
    bool active_ = true;
    bool layerOpaque_ = false;
    BackdropPainter backdrop_;
    QImage backdropPicture_; // the backdrop at the view's size
    // Without a coordinator: what the last clear showed.
    std::optional<std::pair<QSize, PreviewEditorState>> clearedFor_;
};

} // namespace ostrel
