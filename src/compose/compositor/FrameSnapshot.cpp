/*
 * Renders one frame of a recording to an image, away from the preview. The video picture for the
 * time is decoded first; then an offscreen device, a compositor and a composer for the output size
 * are made, the overlays are gathered with chips last, and the target is read back. Each of these
 * steps ends the call with a null image when it can't deliver, while a missing background or
 * sprite is only left out.
 */
#include "compose/compositor/FrameSnapshot.h"

#include "compose/compositor/GlCompositor.h"
#include "compose/compositor/SpriteTextures.h"
#include "compose/gpu/GpuDevice.h"
#include "compose/gpu/GpuFramebuffer.h"
#include "platform/media/FfmpegHandles.h"
#include "platform/media/player/StreamDecoder.h"
#include "platform/media/player/VideoFrame.h"

#include <QByteArray>

#include <algorithm>
#include <cmath>

namespace ostrel {

namespace {

constexpr int kShortSide = 1080;

// Converted with the matrix and range the frame is tagged with, by the
// player's own rule, so a copied frame has the preview's colours.
QImage toRgba(media::FramePtr frame)
{
    // Takes over the frame, so the caller's handle is empty afterwards.
    return player::VideoFrame(std::shared_ptr<const AVFrame>(std::move(frame)), 0, 0).toImage();
}

// Our own arrow, and one sprite per recorded cursor shape (none where the
// image does not decode).
CursorSpriteSet cursorSprites(const FrameComposer& composer, bool alwaysPointer, GpuDevice& device)
{
    CursorSpriteSet sprites;
    sprites.arrow = makeCursorSprite(device);
    sprites.alwaysPointer = alwaysPointer;
    if (!composer.track)
        return sprites;
    for (const CursorShape& shape : composer.track->cursorShapes()) {
        const QImage image = QImage::fromData(QByteArray::fromBase64(QByteArray::fromStdString(shape.png)), "PNG");
        GpuTextureRef texture = image.isNull() ? nullptr : device.createTexture(image);
        // An undecodable shape still gets an empty slot; skipping it would shift the index of each
        // later shape.
        if (texture)
            sprites.shapes.push_back(CursorSprite{texture, QSizeF(shape.w, shape.h), QPointF(shape.hotX, shape.hotY)});
        else
            sprites.shapes.push_back(std::nullopt);
    }
    return sprites;
}

Qt::Alignment textAlignment(AnnotationAlign alignment)
{
    switch (alignment) {
    case AnnotationAlign::Left: return Qt::AlignLeft;
    case AnnotationAlign::Center: return Qt::AlignHCenter;
    case AnnotationAlign::Right: return Qt::AlignRight;
    }
    // Reached only by a value outside the enumerators.
    return Qt::AlignHCenter;
}

OverlayDraw chip(const KeystrokeSprite& sprite, const OverlayUniforms& uniforms)
{
    OverlayDraw draw;
    draw.kind = OverlayDraw::Kind::chip;
    draw.texture = sprite.texture;
    draw.uniforms = uniforms;
    return draw;
}

// A chip placed so that its edge named by the anchors lies at the item's
// point, sized with the text and the card animation.
OverlayDraw annotationChip(
    const AnnotationItem& item, const KeystrokeSprite& sprite, QSizeF canvas)
{
    // The same arithmetic as AnnotationChip::size and origin. A change to one has to be made in
    // the other, or a snapshot's annotations would differ in size or place from those laid out
    // there.
    const double k = item.sizeScale * canvas.height() * 0.05 * std::max(0.01, item.scale) / 59;
    const double width = std::max(1.0, k * sprite.size.width());
    const double height = std::max(1.0, k * sprite.size.height());
    QPointF origin = item.center;
    if (item.anchorH == AnnotationAnchorH::Center)
        origin.rx() -= width / 2;
    else if (item.anchorH == AnnotationAnchorH::Right)
        origin.rx() -= width;
    if (item.anchorV == AnnotationAnchorV::Center)
        origin.ry() -= height / 2;
    else if (item.anchorV == AnnotationAnchorV::Bottom)
        origin.ry() -= height;

    OverlayUniforms uniforms;
    uniforms.canvasSize = {float(canvas.width()), float(canvas.height())};
    uniforms.origin = {float(origin.x()), float(origin.y())};
    uniforms.size = {float(width), float(height)};
    uniforms.opacity = float(item.opacity);
    uniforms.maskToContent = 1;
    uniforms.chipRadius = float(item.radius);
    uniforms.chipLight = item.light ? 1 : 0;
    return chip(sprite, uniforms);
}

void appendChips(const FrameComposer& composer, double t, GpuDevice& device, std::vector<OverlayDraw>& overlays)
{
    // The caption goes in before the annotations, which keep their item order. A sprite that can't
    // be made drops only its own chip.
    if (const auto caption = composer.keystroke(t)) {
        if (const auto sprite = makeKeystrokeSprite(
                QString::fromStdString(caption->text), Qt::AlignHCenter, false, device)) {
            overlays.push_back(chip(*sprite, composer.keystrokeUniforms(caption->opacity, QSizeF(sprite->size))));
        }
    }
    for (const AnnotationItem& item : composer.annotationItems(t)) {
        const auto sprite = makeKeystrokeSprite(
            QString::fromStdString(item.text), textAlignment(item.alignment), item.light, device);
        if (sprite)
            overlays.push_back(annotationChip(item, *sprite, composer.canvasSize));
    }
}

GpuTextureRef backgroundTexture(const FrameComposer& composer, GlCompositor& compositor)
{
    if (!composer.bgImagePath)
        return nullptr;
    const QImage image(*composer.bgImagePath);
    if (image.isNull())
        return nullptr;
    GpuTextureRef texture = compositor.device().createTexture(image);
    const float sigma = composer.bgImageBlurSigma();
    // The same half-pixel limit as in BackgroundImageCache; when the blur fails, the sharp image
    // is used.
    if (texture && sigma > 0.5f) {
        if (GpuTextureRef blurred = compositor.blurredImageTexture(texture, sigma))
            return blurred;
    }
    return texture;
}

} // namespace

QSize FrameSnapshot::outputSize(double aspect)
{
    // Rounds a positive length down to an even one: aspect 0.7 gives 1543 rows, which becomes
    // 1542.
    const auto even = [](long value) { return int(value - value % 2); };
    // Zero, negative, infinite and NaN aspects fall back to 16:9, so the division below never sees
    // 0.
    if (!(aspect > 0) || !std::isfinite(aspect))
        aspect = 16.0 / 9.0;
    if (aspect >= 1)
        return {even(std::lround(aspect * kShortSide)), kShortSide};
    return {kShortSide, even(std::lround(kShortSide / aspect))};
}

QImage FrameSnapshot::decodeFrame(const QString& videoPath, double seconds)
{
    auto decoder = player::StreamDecoder::open(videoPath.toStdString(), AVMEDIA_TYPE_VIDEO, 0);
    if (!decoder || !std::isfinite(seconds))
        return {};
    // Decoding starts at an earlier point and runs forward, since the picture shown at a time may
    // have begun well before it.
    decoder->seekBefore(seconds);
    media::FramePtr frame(av_frame_alloc());
    media::FramePtr shown(av_frame_alloc());
    if (!frame || !shown)
        return {};
    bool found = false;
    bool followed = false; // a later picture starts after the time
    // shown holds the latest picture not after the time. For pictures at 1.0, 1.5 and 4.0 and a
    // time of 3, the one at 4.0 ends the loop and 1.5 is kept. The first picture is taken
    // unchecked, so its start is tested after the loop.
    while (decoder->next(frame.get())) {
        if (found && decoder->frameTime(frame.get()) > seconds + 1e-6) {
            followed = true;
            break;
        }
        // av_frame_move_ref overwrites its target without releasing it, so the previous picture's
        // buffers would leak without the unref.
        av_frame_unref(shown.get());
        av_frame_move_ref(shown.get(), frame.get());
        found = true;
    }
    if (!found)
        return {};
    // A picture stays on screen until the next one starts, however long that
    // is (a screen that changes little gets few pictures). A time before the
    // first picture, or past the last one's own duration, has no frame.
    const double start = decoder->frameTime(shown.get());
    if (start > seconds + 1e-6)
        return {};
    if (!followed) {
        // The last picture lasts to the stream's end when the file says so.
        double end = start + decoder->frameDuration(shown.get());
        const AVStream* stream = decoder->stream();
        if (stream->duration > 0 && stream->duration != AV_NOPTS_VALUE) {
            // The stream's duration counts from its start time, in stream units; a start time that
            // isn't set counts as 0. A last picture at 9.0 lasting 0.04 in a stream that ends at
            // 12 still serves 11, but not 12.
            const int64_t first = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
            end = std::max(end, decoder->seconds(first + stream->duration));
        }
        if (end <= seconds + 1e-6)
            return {};
    }
    return toRgba(std::move(shown));
}

QImage FrameSnapshot::render(const FrameSnapshotRequest& request)
{
    if (!request.makeComposer)
        return {};
    // Decoding comes before any GPU object is made, so a time without a picture costs no device.
    const QImage videoImage = decodeFrame(request.videoPath, request.seconds);
    if (videoImage.isNull())
        return {};
    const QSize size = outputSize(request.aspectRatio.value_or(request.croppedAspect));

    // Declared before the compositor, textures and target made from it, so this reference is
    // released after them.
    const std::shared_ptr<GpuDevice> device = GpuDevice::createOffscreen();
    if (!device)
        return {};
    std::unique_ptr<GlCompositor> compositor = GlCompositor::create(device);
    if (!compositor)
        return {};
    const GpuTextureRef video = device->createTexture(videoImage);
    if (!video)
        return {};

    const FrameComposer composer = request.makeComposer(QSizeF(size), QSizeF(request.videoSize));
    const double t = request.seconds;
    const GpuTextureRef background = backgroundTexture(composer, *compositor);
    Uniforms uniforms = composer.uniforms(t);
    // The composer sets the flag from the path and the stored size without opening the file. When
    // no texture came of it, the flag has to be cleared so that the scene doesn't draw from a
    // missing image.
    if (!background)
        uniforms.hasBgImage = 0;
    std::vector<OverlayDraw> overlays =
        composer.overlays(t, cursorSprites(composer, request.alwaysPointerCursor, *device));
    // Appended after the composer's own overlays, because the list is in drawing order.
    appendChips(composer, t, *device, overlays);

    const std::unique_ptr<GpuFramebuffer> target = GpuFramebuffer::create(size);
    if (!target)
        return {};
    compositor->render(target->target(), video, background, composer.videoBlurSigma(t), uniforms, overlays);
    compositor->finish();
    QImage image = target->readBack();
    // Release the GL objects with the context current.
    compositor.reset();
    return image;
}

} // namespace ostrel
