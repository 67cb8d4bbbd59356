/*
 * Holds the look as plain public fields and lists them once in fields(), which passes each key
 * with a reference to its member to whatever visitor it is given. A record read through fromJson
 * may still carry numbers beyond the controls' ranges; boundedToControls brings them in
 * afterwards. Corner radius, inset and vertical shadow offset each exist in a newer and an older
 * form. The members can be set directly, so only the set helpers keep such a pair consistent.
 */
#pragma once
// The look of a video as one stored record: what a preset holds and what a
// project stores as its `settings`. Eight fields are required; the rest are
// optional so that older presets and projects still load, and decoding
// fills no defaults (applying the record gives absent fields their meaning).
// Colours are packed sRGB (see PackedColor.h). Three older fields stay
// beside the ones that replaced them and are written alongside: use the
// set*/resolved* helpers so both forms stay in step.

#include "model/BezierCurve.h"
#include "model/CardEasing.h"
#include "model/JsonFields.h"
#include "model/StyleEnums.h"

#include <cstdint>
#include <optional>
#include <string>

namespace ostrel {

// Pixels per unit of the older cornerFraction and insetFraction.
inline constexpr double legacyFractionReferencePx = 2000;

// A new field has to be added both here and in fields(). Equality would compare it at once, but a
// visitor would never see it, so it would not be stored. Making it optional lets files without its
// key still load.
struct EditorSettings {
    std::uint32_t bgTopHex = 0;
    std::uint32_t bgBottomHex = 0;
    double paddingFraction = 0;
    // Older form of cornerRadiusPx in units of 2000 px: 0.024 means 48 px. It is a required field,
    // so it needs a value even when the pixel field is present.
    double cornerFraction = 0;
    double shadowOpacity = 0;
    double shadowSoftnessFraction = 0;
    // Older single offset, standing for the vertical direction only; resolvedShadowOffsetY() falls
    // back to it when shadowOffsetY is absent.
    double shadowOffsetFraction = 0;
    // Has no older form, so absent resolves to 0.
    std::optional<double> shadowOffsetX;
    std::optional<double> shadowOffsetY;
    std::optional<double> shadowSpread;
    std::optional<std::uint32_t> shadowColorHex;
    OutputAspect outputAspect = OutputAspect::Auto;
    // The two terms of a ratio, each bounded to 1..99 on its own, so neither is 0 after bounding.
    std::optional<double> customAspectW;
    std::optional<double> customAspectH;
    std::optional<bool> continuousCorners;
    std::optional<bool> motionBlur;
    std::optional<bool> showKeystrokes;
    // Older form of insetPx on the same 2000 px scale. It may be negative: -0.05 means -100 px.
    std::optional<double> insetFraction;
    // When present it wins over cornerFraction, even if the two disagree.
    std::optional<double> cornerRadiusPx;
    std::optional<double> insetPx;
    std::optional<double> positionX;
    std::optional<double> positionY;
    std::optional<std::uint32_t> frameColorHex;
    std::optional<double> frameColorAlpha;
    std::optional<std::string> bgImagePath;
    std::optional<BackgroundType> bgType;
    std::optional<std::uint32_t> bgColorHex;
    // Has no range: boundedToControls drops it only when it is not finite, so 450 stays 450.
    std::optional<double> bgAngle;
    std::optional<double> bgImageBlurPx;
    std::optional<bool> shadowOn;
    std::optional<CameraAnchor> cameraAnchor;
    std::optional<double> cameraPadding;
    std::optional<CameraShape> cameraShape;
    std::optional<double> cameraSize;
    // Bounded to 0..243, which is half of 45 % of 1080.
    std::optional<double> cameraRadiusPx;
    std::optional<bool> cameraMirror;
    std::optional<bool> cameraContinuousCorners;
    std::optional<double> cameraShadowOpacity;
    std::optional<double> cameraShadowSoftness;
    std::optional<double> cameraShadowX;
    std::optional<double> cameraShadowY;
    std::optional<bool> cursorVisible;
    std::optional<CursorStyle> cursorStyle;
    std::optional<double> cursorSize;
    std::optional<double> cursorSmoothing;
    std::optional<bool> clickHighlight;
    std::optional<bool> alwaysPointerCursor;
    std::optional<bool> hideIdleCursor;
    std::optional<double> hideIdleAfter;
    std::optional<bool> loopCursor;
    std::optional<CardAnimationType> enterAnimation;
    std::optional<double> enterDuration;
    std::optional<SlideDirection> enterDirection;
    std::optional<CardEasing> enterEasing;
    // apply() reads a curve only for CardEasing::Custom, so under another easing this one can be
    // stored without shaping the result.
    std::optional<BezierCurve> enterBezier;
    std::optional<bool> enterHold;
    std::optional<CardAnimationType> exitAnimation;
    std::optional<double> exitDuration;
    std::optional<SlideDirection> exitDirection;
    std::optional<CardEasing> exitEasing;
    std::optional<BezierCurve> exitBezier;
    std::optional<bool> exitHold;
    std::optional<bool> autoZoomEnabled;
    std::optional<double> autoZoomLevel;
    std::optional<bool> showSimpleKeys;

    // Writers: set the newer field and its older form together.
    void setCornerRadiusPx(double pixels);
    // For example, 50 stores insetPx 50 and insetFraction 0.025.
    void setInsetPx(double pixels);
    // Writes y to the older single offset as well; x has no older field to go to.
    void setShadowOffset(double x, double y);

    // Readers: the newer field when present, else the older form.
    double resolvedCornerRadiusPx() const;
    // With neither field present the inset is 0.
    double resolvedInsetPx() const;
    double resolvedShadowOffsetX() const { return shadowOffsetX.value_or(0); }
    // The fallback is a required field, so an older record keeps its vertical offset here, while
    // its X resolves to 0.
    double resolvedShadowOffsetY() const { return shadowOffsetY.value_or(shadowOffsetFraction); }

    // Compares the stored form, not the resolved look: a record with only cornerFraction 0.024
    // differs from one that also has cornerRadiusPx 48, though both resolve to 48 px.
    bool operator==(const EditorSettings&) const = default;
    static EditorSettings fromJson(const JsonObject& object) { return decodeRecord<EditorSettings>(object); }

    // The stored fields in declaration order, each with its JSON key.
    template <class Self, class Visitor>
    static void fields(Self& s, Visitor&& field)
    {
        // The strings are the keys in stored files. A member can be renamed without touching them,
        // but changing a key would leave the value in existing files unread.
        field("bgTopHex", s.bgTopHex);
        field("bgBottomHex", s.bgBottomHex);
        field("paddingFraction", s.paddingFraction);
        field("cornerFraction", s.cornerFraction);
        field("shadowOpacity", s.shadowOpacity);
        field("shadowSoftnessFraction", s.shadowSoftnessFraction);
        field("shadowOffsetFraction", s.shadowOffsetFraction);
        field("shadowOffsetX", s.shadowOffsetX);
        field("shadowOffsetY", s.shadowOffsetY);
        field("shadowSpread", s.shadowSpread);
        field("shadowColorHex", s.shadowColorHex);
        field("outputAspect", s.outputAspect);
        field("customAspectW", s.customAspectW);
        field("customAspectH", s.customAspectH);
        field("continuousCorners", s.continuousCorners);
        field("motionBlur", s.motionBlur);
        field("showKeystrokes", s.showKeystrokes);
        field("insetFraction", s.insetFraction);
        field("cornerRadiusPx", s.cornerRadiusPx);
        field("insetPx", s.insetPx);
        field("positionX", s.positionX);
        field("positionY", s.positionY);
        field("frameColorHex", s.frameColorHex);
        field("frameColorAlpha", s.frameColorAlpha);
        field("bgImagePath", s.bgImagePath);
        field("bgType", s.bgType);
        field("bgColorHex", s.bgColorHex);
        field("bgAngle", s.bgAngle);
        field("bgImageBlurPx", s.bgImageBlurPx);
        field("shadowOn", s.shadowOn);
        field("cameraAnchor", s.cameraAnchor);
        field("cameraPadding", s.cameraPadding);
        field("cameraShape", s.cameraShape);
        field("cameraSize", s.cameraSize);
        field("cameraRadiusPx", s.cameraRadiusPx);
        field("cameraMirror", s.cameraMirror);
        field("cameraContinuousCorners", s.cameraContinuousCorners);
        field("cameraShadowOpacity", s.cameraShadowOpacity);
        field("cameraShadowSoftness", s.cameraShadowSoftness);
        field("cameraShadowX", s.cameraShadowX);
        field("cameraShadowY", s.cameraShadowY);
        field("cursorVisible", s.cursorVisible);
        field("cursorStyle", s.cursorStyle);
        field("cursorSize", s.cursorSize);
        field("cursorSmoothing", s.cursorSmoothing);
        field("clickHighlight", s.clickHighlight);
        field("alwaysPointerCursor", s.alwaysPointerCursor);
        field("hideIdleCursor", s.hideIdleCursor);
        field("hideIdleAfter", s.hideIdleAfter);
        field("loopCursor", s.loopCursor);
        field("enterAnimation", s.enterAnimation);
        field("enterDuration", s.enterDuration);
        field("enterDirection", s.enterDirection);
        field("enterEasing", s.enterEasing);
        // A whole curve under one key, itself made of x1, y1, x2 and y2.
        field("enterBezier", s.enterBezier);
        field("enterHold", s.enterHold);
        field("exitAnimation", s.exitAnimation);
        field("exitDuration", s.exitDuration);
        field("exitDirection", s.exitDirection);
        field("exitEasing", s.exitEasing);
        field("exitBezier", s.exitBezier);
        field("exitHold", s.exitHold);
        field("autoZoomEnabled", s.autoZoomEnabled);
        field("autoZoomLevel", s.autoZoomLevel);
        field("showSimpleKeys", s.showSimpleKeys);
    }
};

} // namespace ostrel
