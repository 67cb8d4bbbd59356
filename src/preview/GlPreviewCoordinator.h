#pragma once
// Draws the editor's live picture once per redraw: takes the newest frames of
// the screen and camera players, asks the editor for a fresh composer sized
// to the target, builds the frame's record and overlays (the composer's
// overlays, then the keystroke chip, the annotation chips and the camera
// bubble) and has its own compositor draw them into the target, averaging
// four sub-frame samples while the video plays and the camera moves fast.
// It keeps the text sprites, cursor sprites and the background image for its
// whole life; the composer is rebuilt on every redraw. It remembers the
// inputs of its last redraw, so that its view can tell whether another
// would draw anything new.
//
// The players are not owned and must outlive the coordinator (or be detached
// first). Thread: the main thread, with the device's context current for
// draw() and the destruction. Failure: create() yields nothing when the
// compositor cannot be made; a redraw without an editor only clears.
#include "compose/compositor/BackgroundImageCache.h"
#include "compose/compositor/CursorSpriteCache.h"
#include "compose/compositor/GlCompositor.h"
#include "compose/compositor/TextSpriteCache.h"
#include "preview/PlayerFrameTap.h"
#include "preview/PreviewInputs.h"
#include "preview/PreviewEditor.h"
#include "preview/VideoFrameTexture.h"

#include <QColor>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace ostrel {

class GlPreviewCoordinator {
public:
    using Scene = std::pair<Uniforms, std::vector<OverlayDraw>>;

    static std::unique_ptr<GlPreviewCoordinator> create(std::shared_ptr<GpuDevice> device,
                                                           player::MediaPlayer* player,
                                                           player::MediaPlayer* cameraPlayer, PreviewEditor editor);
    ~GlPreviewCoordinator();

    void setEditor(PreviewEditor editor) { editor_ = std::move(editor); }
    // Follows the camera player; a different one (or none) drops the camera frame kept.
    void attachCameraPlayer(player::MediaPlayer* cameraPlayer);
    player::MediaPlayer* cameraPlayer() const { return cameraTap_ ? cameraTap_->player() : nullptr; }

    // One redraw into target: clears to viewClear() and composes the frame.
    void draw(const RenderTarget& target);
    // What a redraw into a target of that size would compose from now.
    PreviewInputs inputs(QSize targetSize);
    // Whether a redraw now could draw another picture than the last one:
    // always while the player plays (its picture and motion blur move with
    // the clock), else when the inputs differ from the last redraw's.
    bool needsRedraw(QSize targetSize);
    const std::optional<PreviewInputs>& drawnInputs() const { return drawn_; }

    // What the last redraw decided about the surface.
    QColor viewClear() const { return viewClear_; }
    bool layerOpaque() const { return layerOpaque_; }
    long long frameCount() const { return frameCount_; }
    // Pixel size of the last screen frame taken (0 × 0 before the first).
    QSize videoSize() const { return mainTap_.frameSize(); }
    // The composer's sizes of the last redraw.
    QSizeF lastComposerVideoSize() const { return lastComposerVideoSize_; }
    const TextSpriteCache& textSprites() const { return textSprites_; }
    GlCompositor& compositor() { return *compositor_; }

    // The record and overlays of the frame at t for that composer.
    Scene buildScene(const FrameComposer& composer, double t, bool hasBackground, const PreviewEditorState& state);

private:
    GlPreviewCoordinator(std::shared_ptr<GpuDevice> device, std::unique_ptr<GlCompositor> compositor,
                            player::MediaPlayer* player, PreviewEditor editor);
    void clear(const RenderTarget& target);
    void appendKeystroke(const FrameComposer& composer, double t, const PreviewEditorState& state,
                         std::vector<OverlayDraw>& overlays);
    void appendAnnotations(const FrameComposer& composer, double t, std::vector<OverlayDraw>& overlays);
    void appendCamera(const FrameComposer& composer, double t, const PreviewEditorState& state,
                      std::vector<OverlayDraw>& overlays);
    void logDraw(double t, QSize canvas, bool hasVideo, const Scene& scene) const;
    PreviewInputs inputsWith(QSize targetSize, const PreviewEditorState& state, player::VideoFrame frame);
    bool showsCamera(const PreviewEditorState& state) const;

    std::shared_ptr<GpuDevice> device_;
    std::unique_ptr<GlCompositor> compositor_;
    PreviewEditor editor_;
    VideoFrameTexture uploader_;
    PlayerFrameTap mainTap_;
    std::optional<PlayerFrameTap> cameraTap_;
    CursorSpriteCache cursorSprites_;
    TextSpriteCache textSprites_;
    BackgroundImageCache background_;
    QColor viewClear_{0, 0, 0, 0};
    bool layerOpaque_ = false;
    long long frameCount_ = 0;
    bool quietScenes_ = false; // building motion-blur samples: no log lines
    QSizeF lastComposerVideoSize_;
    std::optional<PreviewInputs> drawn_;
};

} // namespace ostrel
