// The frame composer snapshot of EditorModel: every value a frame needs,
// copied, with the two immutable tracks shared.

#include "editor/EditorModel.h"

#include "editor/EditorColor.h"
#include "editor/LookSettingTable.h"

#include <type_traits>

namespace ostrel {
namespace {

// Fills a FrameComposer from the model's current state. makeComposer first copies the look
// settings listed in the table, then sets by hand the values that change form or hang on the
// recording. Colours pass through float4Of, and the pointer track, key presses and camera file
// decide which switches stay on. The call is not const, because asking for the rubber band can
// queue its cleanup and asking for the camera track can refill its cache.
Float4 float4Of(const QColor& color)
{
    const auto c = colorComponents(color);
    return {c[0], c[1], c[2], c[3]};
}

} // namespace

FrameComposer EditorModel::makeComposer(QSizeF canvasSize, QSizeF videoSize)
{
    FrameComposer f;

    // The look settings that reach the composer as they are.
#define OSTREL_COMPOSE_LOOK_lookCopied(name)                                                                           \
    static_assert(std::is_same_v<decltype(f.name), decltype(name##_)>);                                               \
    f.name = name##_;
// Expands to nothing, so a setting marked lookAdjusted has to be assigned by hand further down.
#define OSTREL_COMPOSE_LOOK_lookAdjusted(name)
// The table's composer column is pasted onto the macro name and so picks the copying or the empty
// form. In the copying form the static_assert stops the build when the two types differ.
#define OSTREL_COMPOSE_STORED_LOOK(name, fallback, composer) OSTREL_COMPOSE_LOOK_##composer(name)
    OSTREL_STORED_LOOK_SETTINGS(OSTREL_COMPOSE_STORED_LOOK)
    OSTREL_COMPOSED_LOOK_SETTINGS(OSTREL_COMPOSE_LOOK_lookCopied)
#undef OSTREL_COMPOSE_STORED_LOOK
#undef OSTREL_COMPOSE_LOOK_lookAdjusted
#undef OSTREL_COMPOSE_LOOK_lookCopied

    // The rest change form on the way, or depend on the recording.
    f.canvasSize = canvasSize;
    f.videoSize = videoSize;
    // A flat colour is a gradient with equal ends. An image carries the gradient colours along
    // too.
    switch (bgType_) {
    case BackgroundType::Color:
        f.bgTop = f.bgBottom = float4Of(bgColor_);
        break;
    case BackgroundType::Gradient:
    case BackgroundType::Image:
        f.bgTop = float4Of(bgTop_);
        f.bgBottom = float4Of(bgBottom_);
        break;
    case BackgroundType::None:
        f.bgTop = f.bgBottom = Float4{0, 0, 0, 0};
        break;
    }
    if (bgType_ == BackgroundType::Image && !bgImagePath_.isEmpty())
        f.bgImagePath = bgImagePath_;
    f.bgImageSize = bgImageSize_;
    f.bgTransparent = bgType_ == BackgroundType::None;
    f.clips = clips_;
    f.enterProgressOverride = enterProgressOverride_;
    f.exitProgressOverride = exitProgressOverride_;
    // Our captures are sRGB already: converting them as Display P3 would
    // oversaturate every recording.
    f.videoP3ToSrgb = false;
    f.annotations.reserve(annotations_.size());
    for (const Annotation& annotation : annotations_) {
        if (annotation.id != hiddenAnnotationID)
            f.annotations.push_back(annotation);
    }
    f.masks = masks_;
    // The camera switch alone is not enough: without a camera file the snapshot has it off.
    f.cameraOn = cameraOn_ && !cameraPath.isEmpty();
    f.cameraAspect = cameraAspect;
    // Only three components are kept; the strength of the shadow travels separately in
    // shadowOpacity.
    const Float4 shadowColor = float4Of(colorFromPacked(shadowColorHex_));
    f.shadowColor = {shadowColor.x, shadowColor.y, shadowColor.z};
    f.cameraMotionOn = autoZoomEnabled_;
    f.glareLightDir = {glareLightDir_.x(), glareLightDir_.y(), glareLightDir_.z()};
    f.cameraDragCenter = cameraDragCenter;
    if (const auto band = currentRubberBand())
        f.rubberBand = FrameComposer::RubberBand{band->id, band->offset};
    // Switching the shadow off sends 0 and leaves the model's own opacity as it was.
    f.shadowOpacity = shadowOn_ ? shadowOpacity_ : 0;
    f.frameColor = float4Of(frameColor_);
    // Without a pointer track these switches are off in the snapshot only, so the user's choices
    // stay in the model.
    const bool hasPointer = cursorTrack != nullptr;
    f.autoZoomEnabled = autoZoomEnabled_ && hasPointer;
    f.cursorVisible = cursorVisible_ && hasPointer;
    f.clickHighlight = clickHighlight_ && hasPointer;
    // Has to come before showKeystrokes, which checks whether this list is empty.
    f.keyPresses = visibleKeyPresses();
    f.showKeystrokes = showKeystrokes_ && !f.keyPresses.empty();
    f.track = cursorTrack;
    f.cameraTrack = currentCameraTrack();
    return f;
}

} // namespace ostrel
