#pragma once
// The editor's live picture: an OpenGL widget that redraws 60 times a second
// while its tab is active, and not at all while inactive. Each redraw hands
// the widget's framebuffer to its GlPreviewCoordinator, which composes the
// current frame of the players with the editor's look. With a transparent
// background (none) the widget is not opaque and its cleared pixels show what
// lies behind it.
//
// The players are not owned and must outlive the view. Main thread only.
// Failure: without a GL 3.3 core context or when the compositor cannot be
// built, the view shows only the background's clear colour.
#include "preview/GlPreviewCoordinator.h"

#include <QOpenGLWidget>
#include <QTimer>

#include <memory>

namespace ostrel {

class GlPreviewView : public QOpenGLWidget {
    Q_OBJECT
public:
    static constexpr int framesPerSecond = 60;

    GlPreviewView(player::MediaPlayer* player, player::MediaPlayer* cameraPlayer, PreviewEditor editor,
                     QWidget* parent = nullptr);
    ~GlPreviewView() override;

    // The tab's state, as the editor view updates it.
    void setEditor(PreviewEditor editor);
    void attachCameraPlayer(player::MediaPlayer* cameraPlayer);
    void setActive(bool active);
    bool isActive() const { return timer_.isActive(); }

    // Null until the first initializeGL(), and when the compositor could not be made.
    GlPreviewCoordinator* coordinator() const { return coordinator_.get(); }
    bool isLayerOpaque() const { return layerOpaque_; }

protected:
    void initializeGL() override;
    void paintGL() override;

private:
    void releaseGl();
    void applyOpacity(bool opaque);

    player::MediaPlayer* player_;
    player::MediaPlayer* cameraPlayer_;
    PreviewEditor editor_;
    std::shared_ptr<GpuDevice> device_;
    std::unique_ptr<GlPreviewCoordinator> coordinator_;
    QTimer timer_;
    bool layerOpaque_ = false;
};

} // namespace ostrel
