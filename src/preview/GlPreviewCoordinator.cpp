/*
 * Turns the players' current pictures and the editor's state into one composed frame, and decides
 * whether composing again would be worthwhile. draw() reads the editor state once, clears the
 * target, takes the screen picture, then builds a scene that the compositor renders, either
 * directly or as an average of several sample times. What went into the frame is kept in drawn_,
 * and needsRedraw() compares that record with inputs gathered afresh. Both sides come from
 * inputsWith(), so a value added there takes part in the comparison and in the drawing alike.
 */
#include "preview/GlPreviewCoordinator.h"

#include "compose/compositor/AnnotationChip.h"
#include "compose/compositor/SpriteTextures.h"
#include "platform/desktop/DebugDiag.h"
#include "preview/MotionBlurSampling.h"
#include "preview/PreviewClearColor.h"
#include "preview/PreviewDiagnostics.h"

#include <QOpenGLExtraFunctions>

namespace ostrel {

namespace {

// Gives the diagnostics -1 without a player or an item, 0 while the item has no positive duration,
// and 1 once it has one.
int itemStatus(const player::MediaPlayer* player)
{
    if (!player || !player->item())
        return -1;
    return player->durationSeconds() > 0 ? 1 : 0;
}

} // namespace

std::unique_ptr<GlPreviewCoordinator> GlPreviewCoordinator::create(std::shared_ptr<GpuDevice> device,
                                                                         player::MediaPlayer* player,
                                                                         player::MediaPlayer* cameraPlayer,
                                                                         PreviewEditor editor)
{
    if (!device)
        return nullptr;
    // The device is passed on as a shared copy here, because it is moved into the coordinator only
    // after the compositor exists.
    std::unique_ptr<GlCompositor> compositor = GlCompositor::create(device);
    if (!compositor)
        return nullptr;
    std::unique_ptr<GlPreviewCoordinator> coordinator(
        new GlPreviewCoordinator(std::move(device), std::move(compositor), player, std::move(editor)));
    coordinator->attachCameraPlayer(cameraPlayer);
    return coordinator;
}

// Members are initialised in the order the class declares them: device_ must come before uploader_
// and both sprite caches, and uploader_ before mainTap_. They read the member device_, since the
// parameter has already been moved from.
GlPreviewCoordinator::GlPreviewCoordinator(std::shared_ptr<GpuDevice> device,
                                                 std::unique_ptr<GlCompositor> compositor,
                                                 player::MediaPlayer* player, PreviewEditor editor)
    : device_(std::move(device)),
      compositor_(std::move(compositor)),
      editor_(std::move(editor)),
      uploader_(device_),
      mainTap_(player, uploader_),
      cursorSprites_(*device_),
      textSprites_([this](const QString& text, Qt::Alignment alignment, bool light) {
          // The callback captures this, so it relies on the coordinator staying at one address;
          // create() keeps it on the heap for that.
          return makeKeystrokeSprite(text, alignment, light, *device_);
      })
{
}

GlPreviewCoordinator::~GlPreviewCoordinator() = default;

void GlPreviewCoordinator::attachCameraPlayer(player::MediaPlayer* cameraPlayer)
{
    // cameraPlayer() returns null both without a tap and for a tap whose player is null, so the
    // second test tells them apart: passing null with no tap returns here, while passing null with
    // such a tap goes on to drop it.
    if (cameraPlayer == this->cameraPlayer() && (cameraPlayer || !cameraTap_))
        return;
    cameraTap_.reset();
    if (cameraPlayer)
        cameraTap_.emplace(cameraPlayer, uploader_);
}

void GlPreviewCoordinator::clear(const RenderTarget& target)
{
    QOpenGLExtraFunctions* gl = device_->gl();
    gl->glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    // glClear obeys the scissor box, so a test left enabled by earlier drawing would leave pixels
    // outside the box uncleared.
    gl->glDisable(GL_SCISSOR_TEST);
    gl->glViewport(0, 0, target.size.width(), target.size.height());
    gl->glClearColor(viewClear_.redF(), viewClear_.greenF(), viewClear_.blueF(), viewClear_.alphaF());
    gl->glClear(GL_COLOR_BUFFER_BIT);
}

bool GlPreviewCoordinator::showsCamera(const PreviewEditorState& state) const
{
    return state.cameraOn && state.hasCameraPath && cameraTap_;
}

PreviewInputs GlPreviewCoordinator::inputsWith(QSize targetSize, const PreviewEditorState& state,
                                               player::VideoFrame frame)
{
    PreviewInputs inputs;
    inputs.targetSize = targetSize;
    inputs.state = state;
    player::MediaPlayer* player = mainTap_.player();
    inputs.t = player ? player->currentTimeSeconds() : 0;
    inputs.playing = player && player->rate() != 0;
    inputs.frame = std::move(frame);
    // The composer needs a video size even before a picture has arrived. The given frame's size
    // comes first, then that of the last frame taken, then the canvas: for an 800 × 450 target
    // with no picture so far, the video counts as 800 × 450.
    if (editor_.makeComposer) {
        const QSizeF canvas(targetSize);
        const QSizeF video = !inputs.frame.isNull() ? QSizeF(inputs.frame.width(), inputs.frame.height())
                             : videoSize().isEmpty() ? canvas
                                                     : QSizeF(videoSize());
        inputs.composer = editor_.makeComposer(canvas, video);
    }
    return inputs;
}

// Uses frameToShow() where draw() uses frame(), so a picture that has arrived since the last
// redraw makes the inputs differ. The camera's frame is filled in only while the camera shows, so
// a hidden camera does not cause redraws.
PreviewInputs GlPreviewCoordinator::inputs(QSize targetSize)
{
    const PreviewEditorState state = editor_.state ? editor_.state() : PreviewEditorState{};
    PreviewInputs now = inputsWith(targetSize, state, mainTap_.frameToShow());
    if (showsCamera(state))
        now.cameraFrame = cameraTap_->frameToShow();
    return now;
}

bool GlPreviewCoordinator::needsRedraw(QSize targetSize)
{
    if (!drawn_)
        return true;
    player::MediaPlayer* player = mainTap_.player();
    // Answers before inputs() is called, which spares building a composer for the comparison
    // during playback.
    if (player && player->rate() != 0)
        return true;
    return inputs(targetSize) != *drawn_;
}

void GlPreviewCoordinator::draw(const RenderTarget& target)
{
    // Leaves drawn_ and the frame count as they were, so an empty target does not pass for a
    // redraw.
    if (target.size.isEmpty())
        return;
    const PreviewEditorState state = editor_.state ? editor_.state() : PreviewEditorState{};
    layerOpaque_ = PreviewClearColor::layerOpaque(state.bgType);
    // Has to be set before clear(), which reads viewClear_.
    viewClear_ = PreviewClearColor::viewClear(state);
    clear(target);
    if (!editor_.makeComposer) {
        drawn_ = inputsWith(target.size, state, {});
        return;
    }

    // Comes before the inputs are gathered, as they record the picture this call takes.
    GpuTextureRef video = mainTap_.texture();
    // The picture actually taken, not the player's newest: one decoded
    // since must still count as new.
    PreviewInputs drawing = inputsWith(target.size, state, mainTap_.frame());
    const double t = drawing.t;
    lastComposerVideoSize_ = drawing.composer->videoSize;
    // Refers into drawing, which therefore must not be moved into drawn_ until the composer's last
    // use is over.
    const FrameComposer& composer = *drawing.composer;

    GpuTextureRef background = background_.texture(composer.bgImagePath, composer.bgImageBlurSigma(), *compositor_);
    Scene scene = buildScene(composer, t, background != nullptr, state);
    // Counts composed redraws only; those that merely clear have returned by now. The scene above
    // was built with the old count, so its keystroke log test sees 0 on the first composed redraw
    // and 60 on the 61st.
    ++frameCount_;
    if (DebugDiag::isEnabled() && PreviewDiagnostics::logsOn(frameCount_))
        logDraw(t, target.size, video != nullptr, scene);

    player::MediaPlayer* player = mainTap_.player();
    const float rate = player ? player->rate() : 0;
    const double motion = composer.motionAmount(t, MotionBlurSampling::frameInterval);
    if (MotionBlurSampling::applies(composer.motionBlur, rate, t, motion)) {
        // Each sample carries its own uniforms, overlays and video blur for its time, while all of
        // them share one video and one background texture. The scene built for t itself is not
        // rendered in this branch.
        std::vector<GlCompositor::Sample> samples;
        quietScenes_ = true; // the redraw's own scene has logged already
        for (double tk : MotionBlurSampling::sampleTimes(t)) {
            Scene sample = buildScene(composer, tk, background != nullptr, state);
            samples.push_back({sample.first, std::move(sample.second), composer.videoBlurSigma(tk)});
        }
        quietScenes_ = false;
        compositor_->renderAveraged(target, video, background, samples);
    } else {
        compositor_->render(target, video, background, composer.videoBlurSigma(t), scene.first, scene.second);
    }
    // Converted while the driver draws this frame and it is presented.
    mainTap_.prepareNext(MotionBlurSampling::frameInterval);
    // Read after the scenes are built, because appendCamera() is what takes the camera's texture,
    // and this should name the picture that was used.
    if (showsCamera(state))
        drawing.cameraFrame = cameraTap_->frame();
    drawn_ = std::move(drawing);
}

GlPreviewCoordinator::Scene GlPreviewCoordinator::buildScene(const FrameComposer& composer, double t,
                                                                   bool hasBackground,
                                                                   const PreviewEditorState& state)
{
    Uniforms uniforms = composer.uniforms(t);
    const std::vector<CursorShape> noShapes;
    // A composer without a track still gets its overlays, with an empty list of cursor shapes.
    const std::vector<CursorShape>& shapes = composer.track ? composer.track->cursorShapes() : noShapes;
    std::vector<OverlayDraw> overlays =
        composer.overlays(t, cursorSprites_.sprites(shapes, state.alwaysPointerCursor));
    appendKeystroke(composer, t, state, overlays);
    appendAnnotations(composer, t, overlays);
    appendCamera(composer, t, state, overlays);
    // Overrides what the composer set: without a texture to sample, the record must not announce a
    // background image.
    if (!hasBackground)
        uniforms.hasBgImage = 0;
    return {uniforms, std::move(overlays)};
}

void GlPreviewCoordinator::appendKeystroke(const FrameComposer& composer, double t,
                                              const PreviewEditorState& state, std::vector<OverlayDraw>& overlays)
{
    const std::optional<FrameComposer::Keystroke> caption = composer.keystroke(t);
    if (!caption) {
        // The log line for a missing caption is held to one composed redraw in 60, as this branch
        // can be taken on every frame.
        if (!quietScenes_ && frameCount_ % 60 == 0 && DebugDiag::isEnabled())
            DebugDiag::log(PreviewDiagnostics::keystrokeNilLine(state.showKeystrokes, state.keyPressCount, t));
        return;
    }
    const QString text = QString::fromStdString(caption->text);
    const TextSpriteCache::Lookup lookup = textSprites_.keystroke(text);
    // Stands before the check for a missing sprite, so a lookup flagged as made is logged even
    // when it holds none.
    if (lookup.made && !quietScenes_ && DebugDiag::isEnabled())
        DebugDiag::log(PreviewDiagnostics::keystrokeSpriteLine(text, lookup.sprite));
    if (!lookup.sprite)
        return;
    OverlayDraw chip;
    chip.kind = OverlayDraw::Kind::chip;
    chip.texture = lookup.sprite->texture;
    // Opacity travels in the uniforms and is not part of the sprite lookup, so a fading caption
    // keeps using the same sprite.
    chip.uniforms = composer.keystrokeUniforms(caption->opacity, QSizeF(lookup.sprite->size));
    overlays.push_back(std::move(chip));
}

void GlPreviewCoordinator::appendAnnotations(const FrameComposer& composer, double t,
                                                std::vector<OverlayDraw>& overlays)
{
    for (const AnnotationItem& item : composer.annotationItems(t)) {
        const std::optional<TextSpriteCache::Sprite> sprite =
            textSprites_.annotation(item.alignment, item.light, QString::fromStdString(item.text));
        // An annotation without a sprite is left out alone; the ones after it are still added.
        if (!sprite)
            continue;
        overlays.push_back(AnnotationChip::overlay(item, composer.canvasSize, sprite->texture, sprite->size));
    }
}

void GlPreviewCoordinator::appendCamera(const FrameComposer& composer, double t, const PreviewEditorState& state,
                                           std::vector<OverlayDraw>& overlays)
{
    // Must agree with showsCamera(), which decides whether draw() records a camera frame;
    // otherwise the record would not match what was drawn.
    if (!state.cameraOn || !state.hasCameraPath || !cameraTap_)
        return;
    const GpuTextureRef texture = cameraTap_->texture();
    if (!texture)
        return;
    // The composer can still decline at this time, in which case no bubble is added.
    if (std::optional<OverlayDraw> bubble = composer.cameraOverlay(texture, t))
        overlays.push_back(std::move(*bubble));
}

void GlPreviewCoordinator::logDraw(double t, QSize canvas, bool hasVideo, const Scene& scene) const
{
    // Only the first overlay is described, and the test keeps front() from being called on an
    // empty list.
    if (!scene.second.empty())
        DebugDiag::log(PreviewDiagnostics::overlayLine(scene.second.front()));
    PreviewDiagnostics::DrawSummary summary;
    summary.frameCount = frameCount_;
    summary.t = t;
    summary.canvas = canvas;
    summary.hasVideoTexture = hasVideo;
    summary.videoSize = QSizeF(videoSize());
    summary.itemStatus = itemStatus(mainTap_.player());
    summary.overlayCount = scene.second.size();
    summary.uniforms = scene.first;
    DebugDiag::log(PreviewDiagnostics::drawLine(summary));
}

} // namespace ostrel
