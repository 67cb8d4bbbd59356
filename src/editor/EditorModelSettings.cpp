// The look of EditorModel as a stored EditorSettings record, and back.

#include "editor/EditorModel.h"

#include "editor/EditorColor.h"
#include "editor/LookSettingTable.h"
#include "model/ControlRanges.h"

namespace ostrel {
namespace {

// The background colour of a record that names none.
constexpr std::uint32_t fallbackBackgroundHex = 0x2C2C2E;

} // namespace

EditorSettings EditorModel::captureSettings() const
{
    EditorSettings s;
    s.bgTopHex = packedColor(bgTop_);
    s.bgBottomHex = packedColor(bgBottom_);
    s.bgColorHex = packedColor(bgColor_);
    s.frameColorHex = packedColor(frameColor_);
    s.frameColorAlpha = frameColorOpacity_ && frameColorOpacity_->color == frameColor_ ? frameColorOpacity_->opacity
                                                                                          : colorOpacity(frameColor_);
    s.setCornerRadiusPx(cornerRadiusPx_);
    s.setInsetPx(insetPx_);
    s.setShadowOffset(shadowOffsetX_, shadowOffsetY_);
    s.outputAspect = outputAspect_;
    s.customAspectW = customAspectW_;
    s.customAspectH = customAspectH_;
    if (!bgImagePath_.isEmpty())
        s.bgImagePath = bgImagePath_.toStdString();
    s.bgType = bgType_;

#define OSTREL_CAPTURE_LOOK(name, fallback, composer)                                                                  \
    static_assert(look::storesExactly<decltype(s.name), decltype(name##_)>);                                          \
    s.name = name##_;
    OSTREL_STORED_LOOK_SETTINGS(OSTREL_CAPTURE_LOOK)
#undef OSTREL_CAPTURE_LOOK
    return s;
}

void EditorModel::apply(const EditorSettings& stored, ApplyScope scope)
{
    // A preset or project file is outside input: every number is held to
    // what its control allows.
    applyExactly(boundedToControls(stored), scope);
}

void EditorModel::applyExactly(const EditorSettings& s, ApplyScope scope)
{
    setBgTop(colorFromPacked(s.bgTopHex));
    setBgBottom(colorFromPacked(s.bgBottomHex));
    setBgColor(colorFromPacked(s.bgColorHex.value_or(fallbackBackgroundHex)));
    setBackgroundImage(s.bgImagePath ? QString::fromStdString(*s.bgImagePath) : QString());
    setBgType(s.bgType.value_or(bgImagePath_.isEmpty() ? BackgroundType::Gradient : BackgroundType::Image));
    setCornerRadiusPx(s.resolvedCornerRadiusPx());
    setShadowOffsetX(s.resolvedShadowOffsetX());
    setShadowOffsetY(s.resolvedShadowOffsetY());
    if (scope == ApplyScope::Restore) {
        setOutputAspect(s.outputAspect);
        setCustomAspectWValue(s.customAspectW.value_or(16));
        setCustomAspectHValue(s.customAspectH.value_or(9));
    }
    setInsetPx(s.resolvedInsetPx());
    const double frameOpacity = s.frameColorAlpha.value_or(0);
    setFrameColor(colorFromPacked(s.frameColorHex.value_or(0), frameOpacity));
    frameColorOpacity_ = StoredOpacity{frameColor_, frameOpacity};

    // Absent fields that keep the current value are assigned again, so
    // observers see every step.
#define OSTREL_APPLY_LOOK(name, fallback, composer)                                                                    \
    write(name##_, look::restoredValue(s.name, name##_, fallback), &EditorModel::name##Changed);
    OSTREL_STORED_LOOK_SETTINGS(OSTREL_APPLY_LOOK)
#undef OSTREL_APPLY_LOOK

    // A recording without logged key presses never shows the overlay.
    if (keyPresses.empty())
        setShowKeystrokes(false);
}

} // namespace ostrel
