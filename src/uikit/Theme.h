#pragma once
// The one place where the application's look is decided: which palette is in
// force, the accent colour, the fonts of the custom controls and the colour of
// a light/dark pair. Main thread only; nothing here is ever instantiated.
//
// Sizes are logical pixels, so everything scales with the device-pixel ratio.

#include <QColor>
#include <QFont>

#include <cstdint>
#include <functional>
#include <optional>

namespace ostrel {

class Theme {
public:
    Theme() = delete;

    // Appearance flags. The defaults select the dark palette; the application
    // sets them once at launch and nothing else writes them.
    static bool followSystem();
    static void setFollowSystem(bool follow);
    static bool manualDark();
    static void setManualDark(bool dark);

    // The appearance in force, evaluated on every call: manualDark unless
    // followSystem is set, then the desktop's colour scheme.
    static bool isDark();

    // The colour of a 0xRRGGBB pair for the appearance in force (top byte
    // ignored), opaque sRGB.
    static QColor pick(std::uint32_t light, std::uint32_t dark);
    static QColor fromRgb24(std::uint32_t value);

    static QColor accent();
    // Text colours chosen directly on isDark(): primary 0.92 white / 0.9
    // black, secondary 0.52 white / 0.5 black.
    static QColor primaryText();
    static QColor secondaryText();
    // White in the dark appearance, black in the light one, at `opacity`:
    // hover fills, strokes and shadows.
    static QColor contrast(qreal opacity);
    // White at `opacity` in either appearance: for surfaces that stay dark.
    static QColor white(qreal opacity);

    // The four surface pairs, the only ones in use.
    static QColor windowBackground();
    static QColor panelSurface();
    static QColor fieldFill();
    static QColor separator();

    static const QFont& label();
    static const QFont& fieldLabel();
    static const QFont& labelMedium();
    static const QFont& header();
    // 10 px regular whose digits all have the same advance.
    static const QFont& mono();

    // The desktop's colour scheme: true = prefers dark, false = prefers light
    // or no preference, nullopt = no portal to ask. Replaceable for tests;
    // an empty function restores the portal reader.
    using SchemeReader = std::function<std::optional<bool>()>;
    static void setSystemSchemeReader(SchemeReader reader);
};

} // namespace ostrel
