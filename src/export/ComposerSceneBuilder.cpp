/*
 * Turns one recording time into the uniforms and overlays the compositor draws. The constructor
 * prepares what lasts the whole run: cursor sprites, background texture and camera feed. scene()
 * then asks the composer for its part and appends the caption, the annotation chips and the camera
 * bubble, in that order, with textures that are kept between scenes. The camera feed only moves
 * forward, so scenes must be asked for in rising time order for the bubble to match.
 */
#include "export/ComposerSceneBuilder.h"

#include "compose/compositor/AnnotationChip.h"
#include "compose/compositor/TextSpriteCache.h"

#include "export/ExportCursorSprites.h"
#include "export/VideoTextureUpload.h"

#include <QImage>

#include <algorithm>

namespace ostrel {

ComposerSceneBuilder::ComposerSceneBuilder(Inputs inputs, GlCompositor& compositor)
    : inputs_(std::move(inputs)), compositor_(compositor)
{
    const FrameComposer& composer = inputs_.composer;
    if (composer.track)
        cursors_ = cursorSpriteSet(composer.track->cursorShapes(), inputs_.alwaysPointer, compositor_.device());
    else
        cursors_ = cursorSpriteSet(std::vector<CursorShape>{}, inputs_.alwaysPointer, compositor_.device());
    loadBackground();
    // camera_ stays null when the camera is off, has no path or cannot be read; scene() then
    // leaves out the bubble.
    if (composer.cameraOn && inputs_.cameraPath)
        camera_ = CameraFrameFeed::create(*inputs_.cameraPath, inputs_.cameraOffset);
}

void ComposerSceneBuilder::loadBackground()
{
    const std::optional<QString>& path = inputs_.composer.bgImagePath;
    if (!path)
        return;
    // Texels are used as stored: colour conversion is the shaders' business.
    const QImage image(*path);
    if (image.isNull())
        return;
    background_ = compositor_.device().createTexture(image);
    const float sigma = inputs_.composer.bgImageBlurSigma();
    // The blur is done once here, not per scene. A sigma of 0.5 or less keeps the sharp picture,
    // and so does a blur that fails.
    if (background_ && sigma > 0.5f) {
        if (GpuTextureRef blurred = compositor_.blurredImageTexture(background_, sigma))
            background_ = blurred;
    }
}

bool ComposerSceneBuilder::motionBlurred(double absTime) const
{
    // Motion is measured over one output frame, 1/60 s at 60 fps; the max() keeps an fps of 0 from
    // dividing by zero.
    return inputs_.composer.motionBlur && inputs_.composer.motionAmount(absTime, 1.0 / std::max(1, inputs_.fps)) > 1.0f;
}

QString ComposerSceneBuilder::annotationKey(const AnnotationItem& item)
{
    return TextSpriteCache::annotationKey(item.alignment, item.light, QString::fromStdString(item.text));
}

OverlayUniforms ComposerSceneBuilder::annotationPlacement(const AnnotationItem& item, QSizeF sprite, QSizeF canvas)
{
    return AnnotationChip::overlay(item, canvas, nullptr, sprite.toSize()).uniforms;
}

std::optional<KeystrokeSprite> ComposerSceneBuilder::sprite(const QString& key, const QString& text,
                                                                            Qt::Alignment alignment, bool light)
{
    if (auto cached = sprites_.constFind(key); cached != sprites_.constEnd())
        return *cached;
    std::optional<KeystrokeSprite> made =
        makeKeystrokeSprite(text, alignment, light, compositor_.device());
    // Only successes are cached, since a stored failure would hide that text for the rest of the
    // run.
    if (made)
        sprites_.insert(key, *made);
    return made;
}

GpuTextureRef ComposerSceneBuilder::cameraTexture(double absTime)
{
    VideoImageRef frame = camera_->frameAt(absTime);
    if (!frame)
        return {};
    // While the feed holds the same frame its texture is reused, so a 30 fps camera in a 60 fps
    // export is uploaded about every second scene.
    if (frame != cameraImage_) {
        if (!uploadVideoImage(compositor_.device(), *frame, cameraTexture_))
            return {};
        // Noted only after the upload succeeded; set earlier, a failed upload would pass for done
        // and the old texture would be shown.
        cameraImage_ = frame;
    }
    return cameraTexture_;
}

GlCompositor::Sample ComposerSceneBuilder::scene(double absTime, std::optional<double> enterOverride,
                                                    std::optional<double> exitOverride)
{
    // The overrides go on a copy, so one scene's hold progress cannot leak into the next, and they
    // are set before the composer is asked for anything.
    FrameComposer composer = inputs_.composer;
    composer.enterProgressOverride = enterOverride;
    composer.exitProgressOverride = exitOverride;
    GlCompositor::Sample sample;
    sample.uniforms = composer.uniforms(absTime);
    sample.overlays = composer.overlays(absTime, cursors_);
    if (const auto caption = composer.keystroke(absTime)) {
        const QString text = QString::fromStdString(caption->text);
        // The text alone serves as key because captions always use the same alignment and
        // lightness. Opacity goes into the uniforms instead, so a fading caption keeps one sprite.
        if (const auto made = sprite(text, text, Qt::AlignHCenter, false)) {
            OverlayDraw chip;
            chip.kind = OverlayDraw::Kind::chip;
            chip.texture = made->texture;
            chip.uniforms = composer.keystrokeUniforms(caption->opacity, QSizeF(made->size));
            sample.overlays.push_back(std::move(chip));
        }
    }
    for (const AnnotationItem& item : composer.annotationItems(absTime)) {
        const auto made = sprite(annotationKey(item), QString::fromStdString(item.text), TextSpriteCache::qtAlignment(item.alignment),
                                 item.light);
        if (!made)
            continue;
        OverlayDraw chip;
        chip.kind = OverlayDraw::Kind::chip;
        chip.texture = made->texture;
        chip.uniforms = annotationPlacement(item, QSizeF(made->size), composer.canvasSize);
        sample.overlays.push_back(std::move(chip));
    }
    if (camera_) {
        if (GpuTextureRef texture = cameraTexture(absTime)) {
            if (auto bubble = composer.cameraOverlay(texture, absTime))
                sample.overlays.push_back(std::move(*bubble));
        }
    }
    sample.videoBlurSigma = composer.videoBlurSigma(absTime);
    // The composer is not told whether the picture loaded, so the flag is cleared here when there
    // is no texture to sample.
    if (!background_)
        sample.uniforms.hasBgImage = 0;
    return sample;
}

} // namespace ostrel
